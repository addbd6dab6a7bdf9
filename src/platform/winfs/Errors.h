// The file errors of winfs: VB's own numbers and texts, with the path the error is about
// so that the user can tell which file or folder failed.
#pragma once

#include "vb/Error.h"

namespace winfs {

using namespace Qt::StringLiterals;

// Raises VB's error `number` ("Path not found", "File not found", ...) naming the path.
[[noreturn]] inline void RaiseFor(qint32 number, const QString& path)
{
    throw vb::Error(number, u"Mirovane"_s, vb::ErrorText(number) + u": " + path);
}

} // namespace winfs
