// The current version from the installed upgrade list: its second line.
#include "suite/UptSql.h"

#include "vb/vb.h"
#include "win32/Win32.h"
#include "winfs/FileSystemObject.h"
#include "winfs/Paths.h"
#include "winfs/TextStream.h"

using namespace Qt::StringLiterals;

namespace suite {

QString UptSql::GetSPVersion(KeyDict&)
{
    const QString list = winfs::ToWindowsPath(win32::AppPath()) + u"\\SqlSrv\\Upgrade.Lst"_s;
    const auto stream = winfs::FileSystemObject().OpenTextFile(list, winfs::ForReading, false, winfs::TristateUseDefault);
    stream->ReadLine();
    return vb::Trim(stream->ReadLine());
}

} // namespace suite
