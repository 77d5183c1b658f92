#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaline {

class QZFader;
class QZFaderList;

// The setup sheet of one fader without its widgets: a copy of the fader whose
// MIDI channel, controls and message types and preset list the sheet edits;
// OK gives the copy's settings to the show's fader, Cancel drops the copy.
// Holds the fader list unretained; it outlives the sheet. Main thread.
class QZFaderSetupSheetController
{
public:
    // The message type popups: none, note on, control change, pitch bend.
    static int popupIndexForMIDIType(qint64 type);
    static qint64 midiTypeForPopupIndex(int index);

    QZFaderSetupSheetController(QZFaderList &list, qint64 faderIndex);
    ~QZFaderSetupSheetController();

    qint64 faderIndex() const { return m_index; }
    QString title() const;
    // The copy being edited (its setters write at once).
    QZFader &editingFader() const { return *m_fader; }

    // Presets: "++" appends the number after the last preset.
    const QStringList &presets() const;
    QString detailForPresetAtRow(qsizetype row) const;
    void addPresetNamed(const QString &name);
    void deletePresetAtRow(qsizetype row);
    void setPresetAtRow(qsizetype row, const QString &name);
    // The sub chooser that the add button opens: "Next (+1)", each sub as
    // "number-what", then the three masters; and the preset an item adds
    // (null outside the items).
    QStringList subChooserItems() const;
    QString presetForSubChooserItem(int item) const;

    // OK: the show's fader takes the edited settings, keeping its current
    // preset when the new list is long enough, and its level follows that preset.
    void apply();

private:
    QZFaderList &m_list;
    qint64 m_index;
    std::unique_ptr<QZFader> m_fader;
};

} // namespace tessaline
