// Translations from Qt's compiled .qm files, looked up under the Simplified-Chinese source
// text in the "Z9Uzud" context.
#include "suite/ResLoader.h"

#include "vb/Error.h"
#include "win32/Win32.h"
#include "winfs/Paths.h"

#include <QDir>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace suite {

namespace {
// VB's LoadResString error for a resource that is not there.
constexpr qint32 ResourceNotFound = 326;
} // namespace

ResLoader::ResLoader() = default;
ResLoader::~ResLoader() = default;

const QTranslator& ResLoader::Translator()
{
    const QString directory = m_directory.isEmpty() ? win32::AppPath() : winfs::ToHostPath(m_directory);
    const QString file = QDir(directory).filePath(m_baseName + u'_' + m_language + u".qm");
    auto found = m_translators.find(file);
    if (found == m_translators.end()) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(file))
            throw vb::Error(vb::err::FileNotFound, QString::fromUtf16(ProgId),
                            u"The translation file \"%1\" cannot be read"_s.arg(file));
        found = m_translators.emplace(file, std::move(translator)).first;
    }
    return *found->second;
}

QString ResLoader::LoadString(const QString& key)
{
    const QString text = Translator().translate(Context, key.toUtf8().constData());
    if (text.isEmpty())
        throw vb::Error(ResourceNotFound, QString::fromUtf16(ProgId), u"Resource with identifier '%1' not found"_s.arg(key));
    return text;
}

} // namespace suite
