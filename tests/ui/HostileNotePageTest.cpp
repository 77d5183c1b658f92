// A show whose notes window opens at load on a hostile PDF page: a page tree
// that loops, a tree 5,000 levels deep, a page of 14400 × 14400 pt. The show
// opens and plays regardless: the console answers D-Bus and its levels reach
// a loopback Art-Net receiver while the page is drawn elsewhere; the notes
// window then says the page cannot be shown, or shows the page no larger than
// its view; printing the page goes the same way.
#include "ui/ShowWindowFixture.h"

#include "app/QZShowRemoteControl.h"
#include "app/scripting/QZShowScripting.h"
#include "common/PrivateSessionBus.h"
#include "common/WaitFor.h"
#include "document/CTNote.h"
#include "document/CTNotes.h"
#include "platform/CTError.h"
#include "ui/QZCueDocumentAuxWindow.h"
#include "ui/tables/CTNotesWindow.h"
#include "ui/tables/NotePageRenderer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>

#include <cmath>
#include <ostream>

namespace tessaline::test {
namespace {

struct HostilePage
{
    const char *file;
    bool drawable; // a page that can be drawn at the size shown
};

std::ostream &operator<<(std::ostream &out, const HostilePage &page)
{
    return out << page.file;
}

class HostileNotePage : public ShowWindowFixture, public ::testing::WithParamInterface<HostilePage>
{
protected:
    void SetUp() override
    {
        // The show publishes itself on the bus it finds when it opens.
        ASSERT_FALSE(startPrivateSessionBus(bus).isEmpty());
        ShowWindowFixture::SetUp();
    }
    void TearDown() override
    {
        ShowWindowFixture::TearDown();
        bus.kill();
        bus.waitForFinished();
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // A call of the show's D-Bus object; true when it was answered with success.
    bool callShow(const QString &method, const QString &argument)
    {
        QDBusConnection caller = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                               QStringLiteral("hostileNoteCaller"));
        QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(QZShowScripting::kServiceName), show->remoteControl()->scripting().objectPath(),
            QLatin1String(QZShowScripting::kInterfaceName), method);
        message << argument;
        QDBusPendingCall call = caller.asyncCall(message);
        const bool answered = waitFor([&] { return call.isFinished(); });
        const bool ok = answered && !call.isError();
        QDBusConnection::disconnectFromBus(QStringLiteral("hostileNoteCaller"));
        return ok;
    }

    CTNotesWindow *notesWindow() const
    {
        QZCueDocumentAuxWindow *window = show->auxWindowIfMade(QStringLiteral("Notes"));
        return window ? qobject_cast<CTNotesWindow *>(window->centralWidget()) : nullptr;
    }

    QProcess bus;
    QTemporaryDir folder;
};

TEST_P(HostileNotePage, TheShowOpensAndPlaysAndTheNoteSaysWhatItCanShow)
{
    QFile source(QStringLiteral(TESSALINE_TEST_DATA_DIR "/document/") + QLatin1String(GetParam().file));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray pdf = source.readAll();

    // A show saved with its notes window open on the page.
    doc().createNotes();
    doc().notes()->setNotes({CTNote::ctNoteWithImageData(pdf)});
    doc().notes()->setWindowShowing(true);
    const QString path = folder.filePath(QStringLiteral("hostile.qzcues"));
    CTError error;
    ASSERT_TRUE(doc().saveDocumentAs(path, &error)) << error.description().toStdString();
    shows.closeAllDocuments();

    // Opened again: the show, its window and the notes window open.
    ASSERT_TRUE(shows.openDocumentAtPath(path, &error)) << error.description().toStdString();
    show = shows.showAt(0);
    ASSERT_TRUE(show);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(show->mainWindow()));
    CTNotesWindow *notes = notesWindow();
    ASSERT_TRUE(notes) << "the notes window opens with the show";

    // The console answers and plays meanwhile.
    EXPECT_TRUE(callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("1@FL"))) << "D-Bus answers";
    EXPECT_TRUE(nextPacketCarries(1, 255)) << "the level reaches the wire";

    QLabel *page = notes->imageView();
    if (!GetParam().drawable) {
        EXPECT_TRUE(waitFor([&] { return page->text().startsWith(QLatin1String(NotePageRenderer::kCannotBeShown)); },
                            20000))
            << "the page shows: " << page->text().toStdString();
        EXPECT_TRUE(page->pixmap().isNull());

        // Printed, the page says the same.
        const QString printed = folder.filePath(QStringLiteral("page.pdf"));
        auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        bool done = false;
        notes->printCurrentNote(printer, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }, 30000)) << "the page is printed";
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput())
                        .simplified()
                        .contains(QLatin1String(NotePageRenderer::kCannotBeShown)));
    } else {
        ASSERT_TRUE(waitFor([&] { return !page->pixmap().isNull(); }, 20000))
            << "the page shows: " << page->text().toStdString();
        // Drawn no wider than the view shows it (the pixels of a screen pixel
        // ratio of the window), whatever size the page says it has.
        const QPixmap picture = page->pixmap();
        const QScrollArea *area = qobject_cast<QScrollArea *>(page->parentWidget()->parentWidget());
        ASSERT_TRUE(area);
        const double ratio = notes->devicePixelRatioF();
        EXPECT_LE(picture.width(), std::ceil(std::max(area->viewport()->width(), 400) * ratio)) << picture.width();
        EXPECT_LE(picture.height(), std::ceil(std::max(area->viewport()->height(), 300) * ratio * 4)) << picture.height();
    }
    EXPECT_TRUE(callShow(QStringLiteral("doCommandFromScript"), QStringLiteral("1@00"))) << "D-Bus answers after";
    EXPECT_TRUE(nextPacketCarries(1, 0)) << "the level reaches the wire after";
}

INSTANTIATE_TEST_SUITE_P(Pages, HostileNotePage,
                         ::testing::Values(HostilePage{"note-page-tree-loop.pdf", false},
                                           HostilePage{"note-page-tree-5000-deep.pdf", false},
                                           HostilePage{"note-page-14400pt.pdf", true}));

} // namespace
} // namespace tessaline::test
