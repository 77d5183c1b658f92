/*
 * Draws a PDF page by running a helper program: the PDF goes to its standard input, and a text
 * header followed by raw pixels comes back on its standard output. render starts the child and the
 * deadline, readOutput gathers and checks the stream as it arrives, and finished judges the exit
 * status and builds the picture. A non-null m_process means a drawing is under way, so the slots
 * test it before touching the output. Success and failure both move the answer out, call cancel
 * and only then call the answer, so each request is answered at most once.
 */
#include "ui/tables/NotePageRenderer.h"

#include "foundation/CTLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tessaline {

namespace {

// The output is this word, width, a space, height and a newline, then four bytes per pixel.
constexpr char kHeader[] = "TESSALINE-PAGE ";
// The longest header that fits the box is 26 bytes before its newline: 15 of prefix, two numbers
// of five digits and a space. More than 64 without a newline is no header.
constexpr qsizetype kLongestHeader = 64;
// The helper's exit statuses.
constexpr int kExitUnreadable = 2;
// CPU time after which the kernel ends a child whose parent could not (a
// few times the deadline, which counts wall time).
constexpr rlim_t kCPUSeconds = 20;

// The reason is a clause without a full stop: "the file cannot be read as a PDF" becomes "This PDF
// page cannot be shown: the file cannot be read as a PDF."
QString cannotBeShown(const QString &why)
{
    return QStringLiteral("%1: %2.").arg(QLatin1String(NotePageRenderer::kCannotBeShown), why);
}

} // namespace

NotePageRenderer::NotePageRenderer(QObject *parent)
    : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kTimeLimit);
    // The interval is read when the timer fires, so the text names the limit set by setTimeLimit,
    // in whole seconds: 5000 ms gives 5.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("drawing it took longer than %1 seconds").arg(m_deadline.interval() / 1000));
    });
}

NotePageRenderer::~NotePageRenderer()
{
    // The killed process stays a child of this object until it is reaped, so the search below
    // finds it, along with those of earlier drawings.
    cancel();
    // A child killed a moment ago is reaped before its QProcess goes.
    for (QProcess *killed : findChildren<QProcess *>(Qt::FindDirectChildrenOnly))
        killed->waitForFinished(1000);
}

bool NotePageRenderer::isPdf(const QByteArray &data, CTNote::ImageKind kind)
{
    // Bytes that begin as a PDF count as one even when the note's kind says otherwise.
    return kind == CTNote::ImageKind::PDF || data.startsWith("%PDF");
}

QString NotePageRenderer::programPath()
{
#ifndef TESSALINE_HELPERS_FROM_BIN
#define TESSALINE_HELPERS_FROM_BIN "../libexec/tessaline"
#endif
    // Where the build installs its helpers, relative to the program; the
    // build tree keeps the same layout.
    const QString path = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                         + QStringLiteral(TESSALINE_HELPERS_FROM_BIN) + QLatin1Char('/')
                                         + QLatin1String(kProgramName));
    return QFileInfo::exists(path) ? path : QString();
}

void NotePageRenderer::render(const QByteArray &pdf, double pixelsPerPoint, QSize box, Answer answer)
{
    cancel();
    m_answer = std::move(answer);
    // An empty box becomes 1 by 1, and the upper bound keeps the largest picture at 16384 * 16384
    // * 4 bytes, which is 1 GiB.
    m_box = box.boundedTo(QSize(16384, 16384)).expandedTo(QSize(1, 1));
    m_output.clear();
    const QString program = m_program.isNull() ? programPath() : m_program;
    if (program.isEmpty() || !QFileInfo::exists(program)) {
        // The checks before the start answer from inside render, so the caller must be ready for
        // its answer before render returns.
        fail(QStringLiteral("the page drawing program %1 is missing beside the console").arg(QLatin1String(kProgramName)));
        return;
    }
    if (!QFileInfo(program).isExecutable()) {
        fail(QStringLiteral("the page drawing program %1 is not executable").arg(QDir::toNativeSeparators(program)));
        return;
    }
    if (pdf.size() > kLargestPdfBytes) {
        // The size is rounded up, so a file one byte over the limit is reported as 257 MB and not
        // as 256.
        fail(QStringLiteral("it is too large (%1 MB; a note page is drawn from at most %2 MB)")
                 .arg((pdf.size() + (1 << 20) - 1) >> 20)
                 .arg(kLargestPdfBytes >> 20));
        return;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments({QString::number(pixelsPerPoint, 'f', 4), QString::number(m_box.width()),
                             QString::number(m_box.height())});
    // Messages on standard error must not mix with the pixels, so that channel is separate and
    // discarded.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([] {
        // Between the child's start and its exec, in memory it may share with
        // the console: plain system calls only, past any sanitizer's wrappers.
        const rlimit memory{rlim_t(kMemoryLimitBytes), rlim_t(kMemoryLimitBytes)};
        syscall(SYS_setrlimit, RLIMIT_AS, &memory);
        const rlimit cpu{kCPUSeconds, kCPUSeconds};
        syscall(SYS_setrlimit, RLIMIT_CPU, &cpu);
        const rlimit core{0, 0};
        syscall(SYS_setrlimit, RLIMIT_CORE, &core);
        // Ends with the console, whatever it is drawing.
        syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, &NotePageRenderer::readOutput);
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        finished(exitCode, status == QProcess::CrashExit);
    });
    // A child that never started emits no finished signal, so this is where that failure is
    // caught. A crash also arrives here, but is left to finished.
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(QStringLiteral("the page drawing program %1 could not be started").arg(QLatin1String(kProgramName)));
    });
    // Started before the process, so that a start that fails at once stops the deadline through
    // cancel.
    m_deadline.start();
    m_process->start();
    // A failed start may already have run fail, which clears m_process.
    if (m_process) {
        m_process->write(pdf);
        // The channel closes once the buffered bytes are written, which gives the child its end of
        // input.
        m_process->closeWriteChannel();
    }
}

void NotePageRenderer::cancel()
{
    m_deadline.stop();
    // The pending answer is dropped uncalled; finished and fail move it out beforehand when it is
    // to be called.
    m_answer = nullptr;
    m_output.clear();
    QProcess *process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    // Without this, late output or the exit of the old child would be taken for that of the next
    // drawing.
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        // Deleted later because cancel can run inside a signal of this same process.
        process->deleteLater();
        return;
    }
    // Gone once reaped; nothing of it is read any more.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void NotePageRenderer::readOutput()
{
    if (!m_process)
        return;
    m_output.append(m_process->readAllStandardOutput());
    // A chunk may end inside the header, so the header is parsed again from the start on each
    // call.
    const qsizetype lineEnd = m_output.indexOf('\n');
    if (lineEnd < 0) {
        if (m_output.size() > kLongestHeader)
            fail(QStringLiteral("the page drawing program answered what is not a picture"));
        return;
    }
    const QList<QByteArray> fields = m_output.left(lineEnd).mid(qsizetype(std::strlen(kHeader))).split(' ');
    bool wide = false, tall = false;
    const int width = fields.size() == 2 ? fields[0].toInt(&wide) : 0;
    const int height = fields.size() == 2 ? fields[1].toInt(&tall) : 0;
    // A size beyond the box is refused before it is used to reserve memory.
    if (!m_output.startsWith(kHeader) || !wide || !tall || width < 1 || height < 1 || width > m_box.width()
        || height > m_box.height()) {
        fail(QStringLiteral("the page drawing program answered what is not a picture"));
        return;
    }
    // For "TESSALINE-PAGE 100 50" the header takes 22 bytes with its newline, so whole is 22 +
    // 20,000 = 20,022. Fewer bytes mean waiting for more; extra bytes are an error.
    const qsizetype whole = lineEnd + 1 + qsizetype(width) * height * 4;
    if (m_output.size() > whole)
        fail(QStringLiteral("the page drawing program answered more than a picture"));
    else if (m_output.capacity() < whole)
        m_output.reserve(whole);
}

void NotePageRenderer::finished(int exitCode, bool crashed)
{
    if (!m_process)
        return;
    m_output.append(m_process->readAllStandardOutput());
    // Tested first, since the exit code means nothing after a crash.
    if (crashed) {
        fail(QStringLiteral("it is damaged, or drawing it needed more memory than is allowed"));
        return;
    }
    if (exitCode == kExitUnreadable) {
        fail(QStringLiteral("the file cannot be read as a PDF"));
        return;
    }
    if (exitCode != 0) {
        fail(QStringLiteral("its page cannot be drawn (it is damaged, or needs more memory than is allowed)"));
        return;
    }
    readOutput();
    // readOutput clears m_process when it fails, and the answer has then been given.
    if (!m_process)
        return;
    const qsizetype lineEnd = m_output.indexOf('\n');
    const QList<QByteArray> fields = m_output.left(lineEnd).mid(qsizetype(std::strlen(kHeader))).split(' ');
    const int width = fields.value(0).toInt(), height = fields.value(1).toInt();
    // A header that got this far is valid and nothing follows the pixels, so what remains to catch
    // is output that stops short.
    if (lineEnd < 0 || m_output.size() - lineEnd - 1 != qsizetype(width) * height * 4) {
        fail(QStringLiteral("the page drawing program ended before the picture was whole"));
        return;
    }
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull()) {
        fail(QStringLiteral("there is no memory for its picture"));
        return;
    }
    const char *pixels = m_output.constData() + lineEnd + 1;
    // Rows come top to bottom without padding, each pixel laid out as Format_RGB32 holds it in
    // memory.
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), pixels + qsizetype(y) * width * 4, std::size_t(width) * 4);
    // cancel clears m_answer, so it is moved out first. Calling it last lets the answer start a
    // new drawing.
    Answer answer = std::move(m_answer);
    cancel();
    if (answer)
        answer(picture, QString());
}

void NotePageRenderer::fail(const QString &why)
{
    // With no answer waiting and no child there is nothing to fail, so a second report of the same
    // failure stops here.
    if (!m_answer && !m_process)
        return;
    const QString text = cannotBeShown(why);
    CTLog::log(QStringLiteral("A PDF note page is not shown: %1.").arg(why));
    Answer answer = std::move(m_answer);
    cancel();
    if (answer)
        answer(QImage(), text);
}

} // namespace tessaline
