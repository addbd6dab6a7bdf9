// MMTS keeps the two components it creates as module objects: the shared-properties
// component (a new one on each publish) and the help component (one for the process).
#include "shared/MMTS.h"

#include "shared/mdlLanguage.h"
#include "suite/ChmHelp.h"
#include "suite/ShareProps.h"
#include "suite/SharedPropertyManager.h"
#include "vb/vb.h"
#include "win32/Win32.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace MMTS {

namespace {

// F1's virtual-key code; ShowHelpKey ignores every other key.
constexpr qint16 KeyF1 = 112;
constexpr qint32 DefaultHelpKind = 2;

// A function-local static, empty until SetSharedProps assigns it; each call replaces it.
std::shared_ptr<suite::IShareProps>& SharePropsObject()
{
    static std::shared_ptr<suite::IShareProps> object;
    return object;
}

// Created by ShowHelpKey on its first F1 and kept for the rest of the process.
std::shared_ptr<suite::IChmHelp>& HelpObject()
{
    static std::shared_ptr<suite::IChmHelp> object;
    return object;
}

QString LanguageClause(qint32 language)
{
    // 2 gives en, 3 gives cht, and any other value gives chs.
    switch (language) {
    case 2: return u";LANGUAGE=en"_s;
    case 3: return u";LANGUAGE=cht"_s;
    default: return u";LANGUAGE=chs"_s;
    }
}

void AddProperty(qint32 processId, const QString& name, const QString& value)
{
    const auto& shareProps = SharePropsObject();
    // When the creation in SetSharedProps threw, the assignment never happened, so an object from
    // an earlier call is used; on the first call this raises ObjectVariableNotSet instead, which
    // RunOn passes over.
    if (!shareProps)
        vb::Raise(vb::err::ObjectVariableNotSet, u"MMTS.SetSharedProps"_s);
    shareProps->addproperty(processId, name, value);
}

} // namespace

void SetSharedProps(const QString& propsString, const QString& userName)
{
    // The shared-properties component is optional: each step runs on past its failure.
    vb::ErrObject err;
    const qint32 processId = win32::GetCurrentProcessId();
    vb::RunOn(err, [&] { SharePropsObject() = com::CreateObjectAs<suite::IShareProps>(u"PropHub.ShareProps"_s); });
    vb::RunOn(err, [&] { AddProperty(processId, u"UserName"_s, userName); });
    QString props = propsString;
    // The search runs on the upper-cased text, so ";language=en" also keeps the clause from being
    // added.
    if (!props.toUpper().contains(u";LANGUAGE="_s))
        props += LanguageClause(mdlLanguage::QueryCurrentLanguage());
    vb::RunOn(err, [&] { AddProperty(processId, u"PropsString"_s, props); });

    // Not under RunOn: a failure from here on reaches the caller.
    const auto manager = com::CreateObjectAs<suite::ISharedPropertyGroupManager>(u"MTxSpm.SharedPropertyGroupManager.1"_s);
    qint32 isolation = suite::spm::LockSetGet;
    qint32 release = suite::spm::Process;
    bool exists = false;
    const auto group = manager->CreatePropertyGroup(u"Info"_s, isolation, release, exists);
    group->CreateProperty(u"UserName"_s, exists)->setValue(userName);
    group->CreateProperty(u"PropsString"_s, exists)->setValue(props);
}

bool ShowHelpKey(qint16 keyCode, qint32 helpNumber, const QString& text1, qint32 number2, const QString& text2, qint32 kind)
{
    if (keyCode != KeyF1)
        return false;
    auto& help = HelpObject();
    if (!help)
        help = com::CreateObjectAs<suite::IChmHelp>(u"Q9CHMResTool.ClsCHMHelp"_s);
    // A kind of 0 becomes DefaultHelpKind, 2; any other kind is passed as given.
    help->ShowHELP(helpNumber, 0, text1, number2, text2, kind == 0 ? DefaultHelpKind : kind);
    return true;
}

} // namespace MMTS
