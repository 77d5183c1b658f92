// The PDF page drawer as the console runs it: the real helper program, fed
// through a pipe. A note larger than a pipe's buffer is drawn whole; a
// drawing killed at its deadline leaves no file behind; a helper that cannot
// run, or a note too large to draw, is named for what is wrong.
#include "common/WaitFor.h"
#include "ui/tables/NotePageRenderer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessaline::test {
namespace {

// A one-page PDF of 200 × 200 pt whose page runs contents, followed by an
// object of padding bytes no page uses (so the file is as large as wanted
// and still well formed).
QByteArray onePagePdf(const QByteArray &contents, qsizetype padding = 0)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const auto object = [&](const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const auto stream = [](const QByteArray &data) {
        return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
    object(stream(contents));
    object(stream(QByteArray(padding, 'x')));
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

const QByteArray kRedPage = "1 0 0 rg 0 0 200 200 re f\n";

struct Drawing
{
    bool answered = false;
    QImage picture;
    QString cannotBeShown;
};

// Asks the renderer and waits for its answer.
Drawing draw(NotePageRenderer &renderer, const QByteArray &pdf, int side = 100)
{
    Drawing drawing;
    renderer.render(pdf, side / 200.0, QSize(side, side), [&](const QImage &picture, const QString &why) {
        drawing.answered = true;
        drawing.picture = picture;
        drawing.cannotBeShown = why;
    });
    waitFor([&] { return drawing.answered; }, 30000);
    return drawing;
}

// Whether every child the renderer started has been reaped.
bool allChildrenEnded(const NotePageRenderer &renderer)
{
    return renderer.findChildren<QProcess *>().isEmpty();
}

TEST(NotePageRenderer, ANoteOfAnySizeIsDrawnWhole)
{
    // Around and well past the 64 KB a pipe hands over at once.
    for (const qsizetype size : {qsizetype(60) << 10, qsizetype(70) << 10, qsizetype(3) << 20}) {
        const QByteArray pdf = onePagePdf(kRedPage, size);
        NotePageRenderer renderer;
        const Drawing drawing = draw(renderer, pdf);
        ASSERT_TRUE(drawing.answered) << pdf.size();
        ASSERT_FALSE(drawing.picture.isNull()) << pdf.size() << " bytes: " << drawing.cannotBeShown.toStdString();
        EXPECT_EQ(drawing.picture.size(), QSize(100, 100));
        EXPECT_EQ(drawing.picture.pixel(50, 50), qRgb(255, 0, 0)) << pdf.size();
    }
}

TEST(NotePageRenderer, ADrawingKilledAtItsDeadlineLeavesNoFileBehind)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));

    // A page of thousands of fills at a large size: seconds of drawing, in
    // a file small enough for one read of the pipe.
    QByteArray slow;
    while (slow.size() < 50000)
        slow += kRedPage;
    NotePageRenderer renderer;
    renderer.setTimeLimit(std::chrono::milliseconds(2000));
    const Drawing drawing = draw(renderer, onePagePdf(slow), 4000);
    const bool reaped = waitFor([&] { return allChildrenEnded(renderer); });
    // A drawing that did end in time (a very fast machine) must leave nothing either.
    const QStringList left = QDir(temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    if (oldTemporary.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemporary);
    ASSERT_TRUE(drawing.answered);
    EXPECT_TRUE(drawing.cannotBeShown.contains(QLatin1String("took longer"))) << drawing.cannotBeShown.toStdString();
    EXPECT_TRUE(reaped);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST(NotePageRenderer, AHelperThatCannotRunOrANoteItCannotTakeIsNamedForWhatIsWrong)
{
    QTemporaryDir folder;
    const QString notExecutable = folder.filePath(QLatin1String(NotePageRenderer::kProgramName));
    QFile file(notExecutable);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const struct
    {
        QString program;
        const char *says;
        QByteArray pdf = onePagePdf(kRedPage);
    } cases[] = {{notExecutable, "is not executable"},
                 {folder.filePath(QStringLiteral("gone")), "is missing"},
                 // Past the largest PDF the drawing program reads: said, with the limit.
                 {QString(), "is too large (257 MB; a note page is drawn from at most 256 MB)",
                  QByteArray(qsizetype(NotePageRenderer::kLargestPdfBytes) + 1, ' ').replace(0, 8, "%PDF-1.4")}};
    for (const auto &c : cases) {
        NotePageRenderer renderer;
        if (!c.program.isNull())
            renderer.setProgram(c.program);
        const Drawing drawing = draw(renderer, c.pdf);
        ASSERT_TRUE(drawing.answered);
        EXPECT_TRUE(drawing.picture.isNull());
        EXPECT_TRUE(drawing.cannotBeShown.startsWith(QLatin1String(NotePageRenderer::kCannotBeShown)));
        EXPECT_TRUE(drawing.cannotBeShown.contains(QLatin1String(c.says))) << drawing.cannotBeShown.toStdString();
    }
}

} // namespace
} // namespace tessaline::test
