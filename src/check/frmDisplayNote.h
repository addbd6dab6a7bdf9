// The note viewer: a modal window showing a long text in full, every line indented by four
// spaces and the spans marked "@*" ... "*@" in red without their marks. The shown text can be
// saved as a ".txt" file.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <vector>

class QLabel;

namespace Ui {
class frmDisplayNote;
}

class frmDisplayNote : public QDialog
{
    Q_OBJECT

public:
    explicit frmDisplayNote(QWidget* parent = nullptr);
    ~frmDisplayNote() override;

    void setsNote(const QString& note) { m_sNote = note; }
    void setsCaption(const QString& caption) { m_sCaption = caption; }

    // A text cut into runs, each shown in red or not; neighbouring runs differ in colour.
    struct Run
    {
        QString text;
        bool red = false;
        bool operator==(const Run&) const = default;
    };
    // The note as shown: indented, the marked spans as red runs without their marks. A "@*"
    // with no "*@" after it stays, with the rest of the text, as written.
    static std::vector<Run> ShownRuns(const QString& note);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void ShowNote();
    void SaveFile();

    std::unique_ptr<Ui::frmDisplayNote> ui;
    QLabel* m_statusPanel = nullptr;
    QString m_sNote;
    QString m_sCaption;
    bool m_loaded = false;
};
