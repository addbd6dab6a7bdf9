// The language the suite's own windows speak: a component translates its texts into the
// language of the machine it runs on, through the suite's language-information component
// and resource loader, as the system's own texts are translated.
#pragma once

#include <QString>

namespace suite {

// The translation of the Simplified-Chinese text (trimmed of spaces) into the machine's
// language; the text as it is in Simplified Chinese, without a translation or on any failure.
QString LangText(const QString& text);

} // namespace suite
