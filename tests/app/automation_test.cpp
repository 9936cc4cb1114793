/*
 * Checks the program as a document service on D-Bus, each time on a private bus, so the user's own
 * session is not touched. The service is run in three ways: inside the test process, as a separate
 * process, and started by the bus from the activation file that the program writes. The tests
 * follow its life: it takes its name at once, makes the document at the first call, stays while a
 * client is connected, and then leaves. Bus and client connections are found through environment
 * variables and names, so variables are set before the bus or application that reads them is
 * created.
 */
#include "app/correlinapp.h"
#include "app/splashwindow.h"
#include "framework/dialogs/dialog.h"
#include "framework/dialogs/dialoganswerer.h"
#include "framework/doctemplate.h"
#include "framework/framewnd.h"
#include "framework/messageservice.h"
#include "framework/ole/oledocumentservice.h"
#include "support/odbcfixture.h"
#include "support/privatebus.h"
#include "support/runprogram.h"
#include "support/testenv.h"
#include "support/waituntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <filesystem>
#include <memory>
#include <optional>

namespace {

// The names and identifiers are written out as a client would use them, so a change of any of them
// in the program fails these tests.
const QString kBusName = QStringLiteral("Orrelin.Document");
const QString kObjectPath = QStringLiteral("/Orrelin/Document");
const QString kInterface = QStringLiteral("Orrelin.IOrrelin");
constexpr char kClassId[] = "{713512c2-a593-44c4-a22f-d52544706028}";
constexpr char kInterfaceId[] = "{56eab510-358c-4297-8b57-77b48ff814e9}";

// Sets an environment variable for the scope of one test.
class ScopedEnv final {
public:
    // A null `value` unsets the variable.
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // Null and empty differ here: a null array removes the variable, while an empty one sets
        // it to nothing. The old state has been read by the initialisers before this changes it.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Whether the variable existed is remembered apart from its value, as qgetenv alone does
        // not tell an unset variable clearly from an empty one. Several of these objects in a
        // scope are undone in reverse order.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    // A copy would restore the variable a second time, at the end of another scope.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // The pointer is kept and not the text, so the name must outlive the object; string literals
    // do.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// One call on the service, waited for with a real event loop (the service may live in
// this very process).
QDBusMessage CallService(QDBusConnection& connection, const QString& interface, const QString& member,
                         const QList<QVariant>& arguments = {}, int timeoutMs = 30000)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kObjectPath, interface, member);
    call.setArguments(arguments);
    // Sent without blocking: a service in this process can answer only while this thread handles
    // events, and a blocking call would keep it from doing so until the timeout.
    QDBusPendingCall pending = connection.asyncCall(call, timeoutMs);
    // The extra second lets the bus call's own timeout come first, so the caller gets an error
    // reply that says what happened.
    WaitUntil([&] { return pending.isFinished(); }, timeoutMs + 1000);
    return pending.reply();
}

QDBusMessage IntrospectCall()
{
    // Built separately from CallService because one test has to send this call and go on without
    // waiting for its reply.
    return QDBusMessage::createMethodCall(kBusName, kObjectPath, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                          QStringLiteral("Introspect"));
}

QString Introspect(QDBusConnection& connection, int timeoutMs = 30000)
{
    const QDBusMessage reply =
        CallService(connection, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"),
                    {}, timeoutMs);
    // On failure the error text is returned in place of the XML, so the check that fails has
    // something to show.
    return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString() : reply.errorMessage();
}

QString Property(QDBusConnection& connection, const QString& name)
{
    const QDBusMessage reply = CallService(connection, QStringLiteral("org.freedesktop.DBus.Properties"),
                                           QStringLiteral("Get"), {kInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorMessage();
    // The standard Get call wraps the property in a variant, so the reply's argument is unwrapped
    // once before it can be read as text.
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString();
}

// The program's own environment for a start as a separate process.
QProcessEnvironment ProgramEnvironment(const PrivateBus& bus)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Goes into the child's environment alone; this process keeps its own bus address.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.Address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

class AutomationServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_bus.Start()); }

    void TearDown() override
    {
        // A test that failed midway may leave the program running. It is ended here, while the bus
        // still exists, and waited for, so that the QProcess is not destroyed with a live child.
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }

    // Starts the real program with `arguments` and waits until it owns the bus name.
    void StartProgram(const QStringList& arguments, const QProcessEnvironment& env)
    {
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(QStringLiteral(ORRELIN_PROGRAM), arguments);
        ASSERT_TRUE(m_program.waitForStarted(10000));
        // The wait also ends when the program stops, so a failed start shows at once and not after
        // 30 s. The next line then tells the two outcomes apart.
        ASSERT_TRUE(WaitUntil([&] { return m_bus.HasOwner(kBusName) || m_program.state() == QProcess::NotRunning; },
                              30000));
        ASSERT_TRUE(m_bus.HasOwner(kBusName));
    }

    bool ProgramEnds(int timeoutMs = 30000)
    {
        // Gives false when the program is still running at the end of the time, so a test can also
        // use it to show that the service stays.
        return WaitUntil([&] { return m_program.state() == QProcess::NotRunning; }, timeoutMs);
    }

    PrivateBus m_bus;
    QProcess m_program;
};

TEST_F(AutomationServiceTest, InProcessTheDocumentIsServedWithoutAnyWindow)
{
    // Set before the application exists, since the service finds its bus through this variable
    // when InitInstance runs.
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toUtf8());
    CMessageRecorder recorder;
    auto app = std::make_unique<COrrelinApp>();
    app->m_arguments = {QStringLiteral("/Automation")};
    ASSERT_TRUE(app->InitInstance());

    EXPECT_FALSE(CSplashWindow::IsEnabled());
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_EQ(app->m_pHiddenView, nullptr);
    EXPECT_TRUE(recorder.boxes.isEmpty());
    // The name is taken at once; the document waits for a client.
    EXPECT_TRUE(m_bus.HasOwner(kBusName));
    ASSERT_NE(app->GetDocTemplate(), nullptr);
    // The template is there but has no document yet. The introspection call below is what makes
    // one, together with the main window, which stays hidden.
    EXPECT_EQ(app->GetDocTemplate()->GetOnlyDocument(), nullptr);

    QDBusConnection client = m_bus.Connect(QStringLiteral("client"));
    const QString xml = Introspect(client);
    EXPECT_NE(app->GetDocTemplate()->GetOnlyDocument(), nullptr);
    EXPECT_NE(app->m_pMainWnd, nullptr);
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    EXPECT_TRUE(xml.contains(QStringLiteral("<interface name=\"Orrelin.IOrrelin\">"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"ClassId\" type=\"s\" access=\"read\"/>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<property name=\"InterfaceId\" type=\"s\" access=\"read\"/>"))) << xml.toStdString();
    // The document's own interface has no method.
    const qsizetype begin = xml.indexOf(QStringLiteral("<interface name=\"Orrelin.IOrrelin\">"));
    // Cuts out the part up to the next closing tag. The whole XML also describes standard D-Bus
    // interfaces, and those do have methods.
    const QString own = xml.mid(begin, xml.indexOf(QStringLiteral("</interface>"), begin) - begin);
    EXPECT_FALSE(own.contains(QStringLiteral("<method"))) << own.toStdString();
    EXPECT_EQ(Property(client, QStringLiteral("InterfaceId")), QLatin1String(kInterfaceId));
    EXPECT_EQ(Property(client, QStringLiteral("ClassId")), QLatin1String(kClassId));
    // No method of its own.
    const QDBusMessage unknown = CallService(client, kInterface, QStringLiteral("Run"));
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unknown.errorName(), QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));

    if (auto* frame = dynamic_cast<CFrameWnd*>(app->m_pMainWnd))
        frame->close();
    // Destroying the application is what gives the name back, so it is done by hand here, while
    // the bus is still running to be asked.
    app.reset();
    EXPECT_TRUE(WaitUntil([&] { return !m_bus.HasOwner(kBusName); }));
}

struct FirstCallCase {
    const char* name;
    const char* lastDatabase;  // remembered in the profile; a data source that cannot connect
    bool selectDialog;         // the view asks with "Select Data Source", else "Error connecting!!!"
};

class AutomationFirstCallTest : public AutomationServiceTest, public ::testing::WithParamInterface<FirstCallCase> {};

// What the query view's connection asks the user comes after the client has its answer.
TEST_P(AutomationFirstCallTest, IsAnsweredBeforeTheViewAsksAnything)
{
    const FirstCallCase& c = GetParam();
    OdbcFixture::RemoveAllDataSources();
    const QString lastDatabase = QString::fromLatin1(c.lastDatabase);
    // The database lies in a folder that does not exist. SQLite creates a missing file but not a
    // missing folder, so connecting to this source fails.
    if (!lastDatabase.isEmpty())
        OdbcFixture::AddSqliteDataSource(lastDatabase, TestEnv::Root() + QStringLiteral("/missing/none.db"));
    {
        // The settings object lives in a block of its own, because its destructor writes the value
        // out before the application reads it.
        QSettings profile(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin"));
        profile.setValue(QStringLiteral("Database/LastDatabase"), lastDatabase);
    }
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", m_bus.Address().toUtf8());

    std::optional<QDBusPendingCall> pending;
    int answeredWhenAsked = -1;  // -1: not asked yet
    // Called from inside the first question, it handles events until the reply is there. If the
    // service held its answer back until the question was closed, the 20 s would run out and give
    // 0; a question before any call gives 0 at once.
    auto answered = [&] {
        return pending.has_value() && WaitUntil([&] { return pending->isFinished(); }, 20000) ? 1 : 0;
    };
    CMessageRecorder recorder;
    recorder.answer = [&](const MessageBoxRecord&) {
        // The first question decides, whether it is a message box or a dialog; later ones leave
        // the result as it is.
        if (answeredWhenAsked < 0)
            answeredWhenAsked = answered();
        return IDOK;
    };
    CDialogAnswerer dialogs;
    dialogs.answers = {[&](CDialog& dialog) {
        if (answeredWhenAsked < 0)
            answeredWhenAsked = answered();
        dialog.EndDialog(IDCANCEL);
    }};

    auto app = std::make_unique<COrrelinApp>();
    app->m_arguments = {QStringLiteral("/Automation")};
    ASSERT_TRUE(app->InitInstance());
    EXPECT_TRUE(m_bus.HasOwner(kBusName));
    // Starting up has asked nothing, so whatever is asked below is brought on by the client's
    // call.
    EXPECT_EQ(answeredWhenAsked, -1);

    QDBusConnection client = m_bus.Connect(QStringLiteral("client"));
    pending = client.asyncCall(IntrospectCall(), 30000);
    ASSERT_TRUE(WaitUntil([&] { return answeredWhenAsked >= 0; }, 30000));
    EXPECT_EQ(answeredWhenAsked, 1);
    ASSERT_TRUE(pending->isFinished());
    const QDBusMessage reply = pending->reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().value(0).toString().contains(kInterface));
    if (c.selectDialog) {
        EXPECT_EQ(dialogs.opened, QList<UINT>{30100});
    } else {
        ASSERT_FALSE(recorder.boxes.isEmpty());
        EXPECT_EQ(recorder.boxes.front().text, QStringLiteral("Error connecting!!!"));
    }
    // The service goes on answering.
    EXPECT_EQ(Property(client, QStringLiteral("ClassId")), QLatin1String(kClassId));

    if (auto* frame = dynamic_cast<CFrameWnd*>(app->m_pMainWnd))
        frame->close();
    app.reset();
    OdbcFixture::RemoveAllDataSources();
    // Removes the whole Database group, so the remembered source does not reach the tests that
    // follow.
    QSettings(QStringLiteral("Varnholt Systems, Inc"), QStringLiteral("Orrelin")).remove(QStringLiteral("Database"));
}

INSTANTIATE_TEST_SUITE_P(Starts, AutomationFirstCallTest,
                         ::testing::Values(FirstCallCase{"NoDataSourceOnTheMachine", "", true},
                                           FirstCallCase{"ARememberedSourceThatFails", "Broken", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutomationServiceTest, TheServiceEndsWhenItsLastClientHasLeft)
{
    StartProgram({QStringLiteral("/Automation")}, ProgramEnvironment(m_bus));
    // (A connection closes once no handle of it is left: each lives in a block.)
    {
        QDBusConnection first = m_bus.Connect(QStringLiteral("first"));
        QDBusConnection second = m_bus.Connect(QStringLiteral("second"));
        EXPECT_TRUE(Introspect(first).contains(kInterface));
        EXPECT_TRUE(Introspect(second).contains(kInterface));
    }
    m_bus.Disconnect(QStringLiteral("first"));
    // One client is still there: the service stays.
    EXPECT_FALSE(ProgramEnds(1500));
    {
        QDBusConnection second = m_bus.Connect(QStringLiteral("second"));
        EXPECT_EQ(Property(second, QStringLiteral("InterfaceId")), QLatin1String(kInterfaceId));
    }
    m_bus.Disconnect(QStringLiteral("second"));
    // The exit status and code mean something only once the process has ended. NormalExit rules
    // out a crash, which the code alone would not.
    ASSERT_TRUE(ProgramEnds());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_FALSE(m_bus.HasOwner(kBusName));
}

TEST_F(AutomationServiceTest, AServiceNoClientCallsEndsAfterItsQuietTime)
{
    QProcessEnvironment env = ProgramEnvironment(m_bus);
    env.insert(QStringLiteral("ORRELIN_AUTOMATION_IDLE_MS"), QStringLiteral("300"));
    StartProgram({QStringLiteral("/Embedding")}, env);
    // No client connects in this test, so the 300 ms of quiet set above are what ends the program,
    // and it must do so by itself with code 0.
    ASSERT_TRUE(ProgramEnds());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    EXPECT_FALSE(m_bus.HasOwner(kBusName));
}

// The activation file the program writes (here from folders whose names need quoting, or
// are not UTF-8) makes the bus start it when a client asks for the name.
class AutomationActivationTest : public ::testing::TestWithParam<const char*> {};

TEST_P(AutomationActivationTest, TheBusStartsTheProgramFromItsActivationFile)
{
    // Kept as bytes throughout: one of the folder names is not valid UTF-8 and would not survive a
    // conversion to QString and back.
    const QByteArray folder = QFile::encodeName(TestEnv::Root()) + "/" + GetParam();
    const QByteArray program = folder + "/orrelin";
    std::error_code error;
    std::filesystem::create_directories(folder.toStdString(), error);
    // A copy left by an earlier run is removed first, because copy_file reports an error when its
    // target exists. The link below is cleared for the same reason.
    std::filesystem::remove(program.toStdString(), error);
    ASSERT_TRUE(std::filesystem::copy_file(ORRELIN_PROGRAM, program.toStdString(), error)) << error.message();
    // Started through a link of a plain name: the program finds its own file all the same.
    const QString link = TestEnv::Root() + QStringLiteral("/linked-orrelin");
    std::filesystem::remove(QFile::encodeName(link).toStdString(), error);
    std::filesystem::create_symlink(program.toStdString(), QFile::encodeName(link).toStdString());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramResult registered = RunProgram(link, {QStringLiteral("/Register")}, env);
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();
    ASSERT_TRUE(QFile::exists(TestEnv::Root() + QStringLiteral("/data/dbus-1/services/Orrelin.Document.service")));
    QFile entry(TestEnv::Root() + QStringLiteral("/data/applications/orrelin.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray entryText = entry.readAll();
    // An empty Exec would mean that the program's path had been lost on the way into the file,
    // which the folder names here put to the test.
    EXPECT_FALSE(entryText.contains("Exec=\"\"")) << entryText.toStdString();

    // The bus reads the data folder it was started with.
    PrivateBus bus;
    ASSERT_TRUE(bus.Start());
    // Nobody owns the name yet, so the answer to the call below shows that the bus has started the
    // program.
    EXPECT_FALSE(bus.HasOwner(kBusName));
    {
        QDBusConnection client = bus.Connect(QStringLiteral("client"));
        // Twice the usual time, as the reply has to wait for the program to be started first.
        EXPECT_TRUE(Introspect(client, 60000).contains(kInterface));
        EXPECT_TRUE(bus.HasOwner(kBusName));
    }
    bus.Disconnect(QStringLiteral("client"));
    EXPECT_TRUE(WaitUntil([&] { return !bus.HasOwner(kBusName); }, 30000));
    std::filesystem::remove_all(folder.toStdString(), error);
}

// Each name is hard in its own way: a space and a dollar sign, a percent sign, and a single byte
// e9 that is not UTF-8. The blank after it also ends the hex escape in the literal.
INSTANTIATE_TEST_SUITE_P(Folders, AutomationActivationTest,
                         ::testing::Values("my $tools", "100% tools", "caf\xe9 tools"));

// Once a client has called, the quiet time no longer counts: the service stays while the
// client does. (Activated by the bus, the program has the client's call as it takes its name.)
TEST(AutomationQuietTimeTest, AClientThatHasCalledKeepsTheServicePastTheQuietTime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProgramResult registered = RunProgram(QStringLiteral(ORRELIN_PROGRAM), {QStringLiteral("/Register")}, env);
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();

    // Must come before the bus starts: the bus process inherits this environment and passes it on
    // to the program it launches.
    ScopedEnv idle("ORRELIN_AUTOMATION_IDLE_MS", "1000");
    PrivateBus bus;
    ASSERT_TRUE(bus.Start());
    {
        QDBusConnection client = bus.Connect(QStringLiteral("client"));
        EXPECT_TRUE(Introspect(client, 60000).contains(kInterface));
        // Three times the quiet time goes by without a call, and the name must still be owned
        // because the client is connected.
        EXPECT_FALSE(WaitUntil([&] { return !bus.HasOwner(kBusName); }, 3000));
        EXPECT_EQ(Property(client, QStringLiteral("ClassId")), QLatin1String(kClassId));
    }
    bus.Disconnect(QStringLiteral("client"));
    EXPECT_TRUE(WaitUntil([&] { return !bus.HasOwner(kBusName); }, 30000));
}

// Every byte of `value` as %xx: how the test's own bus is told where to listen.
QString EscapeEveryByte(const QByteArray& value)
{
    QString escaped;
    for (const char c : value)
        escaped += QStringLiteral("%") + QString::number(static_cast<unsigned char>(c), 16).rightJustified(2, u'0');
    return escaped;
}

class AutomationRuntimeBusTest : public ::testing::TestWithParam<const char*> {};

// With no address in the environment, the bus of $XDG_RUNTIME_DIR/bus, whatever the
// folder's name holds.
TEST_P(AutomationRuntimeBusTest, TheServiceFindsTheBusInTheRuntimeFolder)
{
    const QByteArray folder = QFile::encodeName(TestEnv::Root()) + "/" + QByteArray(GetParam());
    std::error_code error;
    std::filesystem::create_directories(folder.toStdString(), error);
    // Looks at the folder itself, since create_directories also returns false when the folder was
    // there already.
    ASSERT_TRUE(std::filesystem::is_directory(folder.toStdString())) << error.message();
    PrivateBus bus;
    ASSERT_TRUE(bus.Start(QStringLiteral("unix:path=") + EscapeEveryByte(folder + "/bus")));

    ScopedEnv runtime("XDG_RUNTIME_DIR", folder);
    // A null array unsets the variable. With this one and the two starter variables gone, the
    // runtime folder is what is left to find the bus by.
    ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    ScopedEnv starterType("DBUS_STARTER_BUS_TYPE", QByteArray());
    ScopedEnv starter("DBUS_STARTER_ADDRESS", QByteArray());
    {
        COleDocumentService service(kBusName, QUuid(QLatin1String(kClassId)), kInterface);
        ASSERT_TRUE(service.Connect());
        ASSERT_TRUE(service.Offer());
        EXPECT_TRUE(bus.HasOwner(kBusName));
    }
    // The service object has gone with its block, and the name must be free again while the bus
    // runs on.
    EXPECT_TRUE(WaitUntil([&] { return !bus.HasOwner(kBusName); }));
}

// Comma, equals sign, semicolon and percent sign all have a meaning in a D-Bus address, so the
// service must escape them when it builds one from the folder. The second name holds a byte that
// is not UTF-8.
INSTANTIATE_TEST_SUITE_P(Folders, AutomationRuntimeBusTest,
                         ::testing::Values("run time,a=b;c%d\xc3\xa9", "latin\xe9-byte"));

}  // namespace
