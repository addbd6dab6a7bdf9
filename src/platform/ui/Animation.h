// The animation control of the progress window: a label that plays an animation file in a
// loop, with the control's Open, Play, Stop and Close. The file is any animation QMovie
// reads, whatever its name ("RZBook.Ani" is a GIF).
#pragma once

#include <QLabel>

class QMovie;

namespace ui {

class Animation : public QLabel
{
    Q_OBJECT

public:
    explicit Animation(QWidget* parent = nullptr);
    ~Animation() override;

    // Loads a host file, replacing the one open before. Error 53 when the file does not
    // exist, 321 when it holds no animation we can play; either leaves the control empty.
    void Open(const QString& fileName);
    // Plays the open animation from its first frame, over and over until Stop or Close.
    // Error 91 when nothing is open.
    void Play();
    // Halts on the frame shown; Play starts again.
    void Stop();
    // Stops and unloads the animation, leaving the control empty.
    void Close();

    bool isPlaying() const;

private:
    QMovie* m_movie = nullptr;
};

} // namespace ui
