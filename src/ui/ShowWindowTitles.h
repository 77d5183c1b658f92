#pragma once

#include <QString>

class QWidget;

namespace tessaline {

class QZCueDocument;

// Every window of a show is titled "<show name> - <kind>" ("Rig - Cue Sheet"),
// the show's name without its extension, and follows the show through Save As
// and Revert. Main thread.
namespace ShowWindowTitles {

QString titleFor(const QZCueDocument &document, const QString &kind);
// Titles the window and remembers its kind for retitle().
void name(QWidget &window, const QZCueDocument &document, const QString &kind);
// Retitles the window (when named) and every named window it owns.
void retitle(QWidget &root, const QZCueDocument &document);

} // namespace ShowWindowTitles

} // namespace tessaline
