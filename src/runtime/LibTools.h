// LibTools: the runtime library's one tools object: "%1".."%n" formatting, the text length
// that counts a double-byte character as 2, the Null-safe value, and RegEditor objects.
#pragma once

#include "runtime/RegEditor.h"
#include "vb/Variant.h"

#include <QString>
#include <QVariantList>

class LibTools
{
public:
    // Replaces "%1", "%2", ... in the template by the first, second, ... argument as text
    // (VB's CStr, so a Null argument raises error 94). A placeholder takes the longest run
    // of digits that names an argument, so "%10" is the tenth of ten arguments but "%1"
    // followed by "0" when there are fewer; a "%" naming no argument stays. Inserted
    // arguments are not searched again.
    void FormatText(const QString& templateText, const QVariantList& arguments, QString& out) const;
    // The length in the "ANSI" code page: a double-byte character counts 2.
    int TextLength(const QString& text) const;
    // The value, or the default when the value is Null.
    vb::Variant IfNull(const vb::Variant& value, const vb::Variant& defaultValue) const;
    RegEditor NewRegEditor() const { return RegEditor(); }
};

// The tools object, created on first use.
LibTools& GetLibTools();
