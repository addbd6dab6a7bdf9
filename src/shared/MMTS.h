// Publishing the session to the suite's other components in this process (the user name and
// the property string, in the shared-properties component and the shared property group
// "Info"), and opening the suite's help on F1.
#pragma once

#include <QString>

namespace MMTS {

// A missing shared-properties component is passed over; a missing shared property manager,
// or its failure, is raised to the caller. The property string gains the clause
// ";LANGUAGE=chs|en|cht" of the current language unless it names a language already.
void SetSharedProps(const QString& propsString, const QString& userName);

// On F1 (key code 112) opens help topic helpNumber and returns True; a kind of 0 asks for
// the default, 2. Any other key does nothing and returns False. Errors of the help
// component are raised to the caller.
bool ShowHelpKey(qint16 keyCode, qint32 helpNumber, const QString& text1, qint32 number2, const QString& text2, qint32 kind);

} // namespace MMTS
