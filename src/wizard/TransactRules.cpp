// Rules.
#include "wizard/TransactRules.h"

namespace TransactRules {
std::optional<PeriodNotice> FirstPeriodNotice(const SourcePeriods&) { return std::nullopt; }
std::optional<FieldFailure> CheckSourceFields(const WizardFields&) { return std::nullopt; }
std::optional<FieldFailure> CheckTargetFields(const WizardFields&, qint32) { return std::nullopt; }
std::shared_ptr<KeyDict> BuildDctTransact(const WizardFields&) { return std::make_shared<KeyDict>(); }
qint32 GetLength(const QString& text)
{
    qint32 length = 0;
    for (const QChar c : text)
        length += c.unicode() < 256 ? 1 : 2;
    return length;
}
}
