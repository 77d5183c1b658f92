#pragma once

#include "document/CTNote.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class QProcess;

namespace tessaline {

// Draws the first page of a PDF note in a child process (the helper program
// "tessaline-pdf-page"), never in the console: the child has a memory limit
// and a deadline, so a hostile file costs at most that. The answer comes
// later, on the main thread: the picture, or why there is none. One child at
// a time: a new request, cancel() or the end of the renderer kills the one
// still drawing, and its answer never comes.
// Main thread.
class NotePageRenderer : public QObject
{
    Q_OBJECT
public:
    // The picture, or a null image and the text to show instead.
    using Answer = std::function<void(const QImage &picture, const QString &cannotBeShown)>;

    // For a page on screen; paper, drawn larger, may be given longer.
    static constexpr std::chrono::milliseconds kTimeLimit{5000};
    static constexpr qint64 kMemoryLimitBytes = qint64(1) << 30;
    // The largest PDF a note page is drawn from (the drawing program reads no more).
    static constexpr qint64 kLargestPdfBytes = qint64(256) << 20;
    // Begins every text that stands for a page that cannot be shown.
    static constexpr const char *kCannotBeShown = "This PDF page cannot be shown";
    static constexpr const char *kProgramName = "tessaline-pdf-page";

    explicit NotePageRenderer(QObject *parent = nullptr);
    ~NotePageRenderer() override;

    // Whether the note's image is a PDF (else a bitmap, decoded in place).
    static bool isPdf(const QByteArray &data, CTNote::ImageKind kind);
    // The helper program beside the console's programs; empty when missing
    // (it may be there but not executable).
    static QString programPath();

    // Draws the page at pixelsPerPoint, smaller where needed to fit in box.
    void render(const QByteArray &pdf, double pixelsPerPoint, QSize box, Answer answer);
    void cancel();
    // Counted from the start of each drawing; kTimeLimit unless set.
    void setTimeLimit(std::chrono::milliseconds limit) { m_deadline.setInterval(limit); }
    // The program that draws: programPath() unless set.
    void setProgram(const QString &path) { m_program = path; }
    bool isRendering() const { return m_process != nullptr; }

private:
    void readOutput();
    void finished(int exitCode, bool crashed);
    void fail(const QString &why);

    QString m_program;
    QProcess *m_process = nullptr; // a child of this object while drawing
    QTimer m_deadline;
    QSize m_box;
    QByteArray m_output;
    Answer m_answer;
};

} // namespace tessaline
