// The component registry: creation by ProgID without regard to case, VB's errors for a
// missing component or a missing interface, and bindings that tests put in for a while.
#include "com/Com.h"
#include "support/ErrorNumber.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testing_support::ErrorNumberOf;

namespace {

// An interface built on com::Object, so CreateObjectAs can find out whether a created object
// offers it.
class IGreeter : public com::Object
{
public:
    virtual QString Greet() const = 0;
};

class Greeter : public IGreeter
{
public:
    explicit Greeter(QString word) : m_word(std::move(word)) {}
    QString Greet() const override { return m_word; }

private:
    QString m_word;
};

com::Factory GreeterSaying(const QString& word)
{
    // The lambda copies word, so each call of the factory builds a new Greeter that says the same
    // word.
    return [word] { return std::make_shared<Greeter>(word); };
}

QString GreetingOf(const QString& progId)
{
    // No null check here: a component that cannot be created or lacks IGreeter raises a vb::Error,
    // as the tests below expect.
    return com::CreateObjectAs<IGreeter>(progId)->Greet();
}

} // namespace

TEST(CreateObject, FindsTheFactoryWhateverTheLetterCase)
{
    com::Register(u"Test.Greeter"_s, GreeterSaying(u"hello"_s));
    // Lookup ignores case, so the binding made as Test.Greeter is found as TEST.GREETER and as
    // test.greeter.
    EXPECT_TRUE(com::IsRegistered(u"TEST.GREETER"_s));
    EXPECT_EQ(GreetingOf(u"test.greeter"_s), u"hello"_s);
    // Each call creates a new object.
    EXPECT_NE(com::CreateObject(u"Test.Greeter"_s), com::CreateObject(u"Test.Greeter"_s));

    // Unregister also matches the ProgID without regard to case.
    com::Unregister(u"test.GREETER"_s);
    EXPECT_FALSE(com::IsRegistered(u"Test.Greeter"_s));
}

TEST(CreateObject, AMissingComponentFailsWithError429)
{
    // A factory that returns a null ObjectPtr counts as a component that cannot be created, just
    // as an unknown or empty ProgID does.
    com::ScopedRegistration nothing(u"Test.Nothing"_s, [] { return com::ObjectPtr(); });
    for (const QString& progId : {u"No.SuchComponent"_s, u"Test.Nothing"_s, u""_s}) {
        try {
            com::CreateObject(progId);
            ADD_FAILURE() << "created " << progId.toStdString();
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 429);
            EXPECT_EQ(e.description(), u"ActiveX component can't create object"_s);
            // The error's source is the ProgID exactly as it was asked for.
            EXPECT_EQ(e.source(), progId);
        }
    }
}

TEST(CreateObjectAs, AnObjectWithoutTheInterfaceIsATypeMismatch)
{
    com::ScopedRegistration plain(u"Test.Plain"_s, [] { return std::make_shared<com::Object>(); });
    // An object that exists but lacks IGreeter gives TypeMismatch. A ProgID with no binding fails
    // earlier, with CantCreateObject.
    EXPECT_EQ(ErrorNumberOf([] { com::CreateObjectAs<IGreeter>(u"Test.Plain"_s); }), vb::err::TypeMismatch);
    EXPECT_EQ(ErrorNumberOf([] { com::CreateObjectAs<IGreeter>(u"Test.Absent"_s); }), vb::err::CantCreateObject);
}

TEST(ScopedRegistration, PutsTheEarlierBindingBack)
{
    com::Register(u"Test.Greeter"_s, GreeterSaying(u"installed"_s));
    {
        // A registration spelled in another case replaces the same binding. The end of each scope
        // restores the binding that scope replaced, innermost first.
        com::ScopedRegistration fake(u"TEST.GREETER"_s, GreeterSaying(u"fake"_s));
        EXPECT_EQ(GreetingOf(u"Test.Greeter"_s), u"fake"_s);
        {
            com::ScopedRegistration inner(u"Test.Greeter"_s, GreeterSaying(u"inner"_s));
            EXPECT_EQ(GreetingOf(u"Test.Greeter"_s), u"inner"_s);
        }
        EXPECT_EQ(GreetingOf(u"Test.Greeter"_s), u"fake"_s);
    }
    EXPECT_EQ(GreetingOf(u"Test.Greeter"_s), u"installed"_s);

    {
        com::ScopedRegistration temporary(u"Test.Temporary"_s, GreeterSaying(u"x"_s));
        EXPECT_TRUE(com::IsRegistered(u"Test.Temporary"_s));
    }
    // When no binding existed before, the end of the scope removes the ProgID altogether.
    EXPECT_FALSE(com::IsRegistered(u"Test.Temporary"_s));
}
