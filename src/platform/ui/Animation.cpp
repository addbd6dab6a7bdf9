// Animation over QMovie. The file's own loop count is not trusted: Play restarts the movie
// whenever it finishes so that the control loops as the window expects.
#include "ui/Animation.h"

#include "vb/Error.h"

#include <QFileInfo>
#include <QMovie>

using namespace Qt::StringLiterals;

namespace ui {

namespace {
constexpr qint32 InvalidFileFormat = 321;
}

Animation::Animation(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

Animation::~Animation() = default;

void Animation::Open(const QString& fileName)
{
    Close();
    if (!QFileInfo(fileName).isFile())
        vb::Raise(vb::err::FileNotFound, u"Animation.Open"_s);
    auto* movie = new QMovie(fileName, QByteArray(), this);
    if (!movie->isValid()) {
        delete movie;
        throw vb::Error(InvalidFileFormat, u"Animation.Open"_s, u"Invalid file format"_s);
    }
    m_movie = movie;
    connect(m_movie, &QMovie::finished, m_movie, &QMovie::start);
    setMovie(m_movie);
    m_movie->jumpToFrame(0);
}

void Animation::Play()
{
    if (!m_movie)
        vb::Raise(vb::err::ObjectVariableNotSet, u"Animation.Play"_s);
    m_movie->stop();
    m_movie->start();
}

void Animation::Stop()
{
    if (m_movie)
        m_movie->setPaused(true);
}

void Animation::Close()
{
    if (!m_movie)
        return;
    m_movie->stop();
    setMovie(nullptr);
    clear();
    delete m_movie;
    m_movie = nullptr;
}

bool Animation::isPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}

} // namespace ui
