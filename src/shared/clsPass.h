// The relay between the progress window's owner-side class Bar and the window FrmProgBar,
// so that neither holds the other's handlers. Its events are Qt signals; SetMsg and Unload
// are raised by calling them, SetActive raises Active.
#pragma once

#include <QObject>

class clsPass : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void SetActive() { Q_EMIT Active(); }

Q_SIGNALS:
    void SetMsg(const QString& msg);
    void Unload();
    void Active();
};
