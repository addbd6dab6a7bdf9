// ObjFactory: this computer under each of its names creates through the component registry;
// any other machine fails as an unreachable RPC server and leaves the caller's object alone.
#include "runtime/ObjFactory.h"
#include "vb/Error.h"
#include "win32/Win32.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An empty subclass lets the dynamic cast tell whether the registered creator made the object.
struct Manager : com::Object
{};

} // namespace

TEST(ObjFactory, CreatesOnThisComputerUnderAnyOfItsNames)
{
    // The variable sets the computer name that the names below must match.
    qputenv("MIROVANE_COMPUTERNAME", "Books01");
    // The ProgID is registered only for this scope.
    com::ScopedRegistration registration(u"ZoRazuzu.AcctMgr"_s, [] { return std::make_shared<Manager>(); });
    // Empty text, the computer name in either case, localhost, ".", "(LOCAL)", the loopback
    // address and this host's address all count as this computer.
    const QString names[] = {u""_s,  u"BOOKS01"_s, u"books01"_s,   u"localhost"_s,
                             u"."_s, u"(LOCAL)"_s, u"127.0.0.1"_s, win32::HostAddress()};
    for (const QString& machine : names) {
        com::ObjectPtr object;
        GetObjFactory().CreateObject(u"ZoRazuzu.AcctMgr"_s, machine, true, object);
        EXPECT_TRUE(std::dynamic_pointer_cast<Manager>(object)) << machine.toStdString();
    }
}

TEST(ObjFactory, OtherMachinesFailAsUnreachable)
{
    qputenv("MIROVANE_COMPUTERNAME", "Books01");
    com::ScopedRegistration registration(u"ZoRazuzu.AcctMgr"_s, [] { return std::make_shared<Manager>(); });
    // The caller's object is set beforehand so that the check at the end can show it is kept on
    // failure.
    const auto kept = std::make_shared<Manager>();
    com::ObjectPtr object = kept;
    try {
        GetObjFactory().CreateObject(u"ZoRazuzu.AcctMgr"_s, u"MIDTIER2"_s, true, object);
        ADD_FAILURE() << "created on another machine";
    } catch (const vb::Error& e) {
        // VB error 462 is raised with the ProgID as its source and the remote-server text as its
        // description.
        EXPECT_EQ(e.number(), 462);
        EXPECT_EQ(e.source(), u"ZoRazuzu.AcctMgr"_s);
        EXPECT_EQ(e.description(), u"The remote server machine does not exist or is unavailable"_s);
    }
    EXPECT_EQ(object, kept);
}

TEST(ObjFactory, UnregisteredClassFailsAsCreateObjectDoes)
{
    com::ObjectPtr object;
    try {
        GetObjFactory().CreateObject(u"No.SuchClass"_s, u""_s, true, object);
        ADD_FAILURE() << "created an unregistered class";
    } catch (const vb::Error& e) {
        // VB error 429 is the error that CreateObject raises for an unregistered class.
        EXPECT_EQ(e.number(), 429);
    }
}
