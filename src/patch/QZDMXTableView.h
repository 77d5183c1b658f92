#pragma once

#include <QString>

class QObject;

namespace tessaline {

// What a defined-value table asks of the table view that last edited it:
// reload, select a row (-1 selects nothing), and which parameter the sheet
// shows. Implemented by the windows; the table never owns its view.
class QZDMXTableView
{
public:
    virtual ~QZDMXTableView() = default;
    virtual void reloadDMXTableSelectingRow(qint64 row) = 0;
    // The key of the parameter being edited ("Frame" for a colour scroller).
    virtual QString selectedKey() const { return QString(); }
    // The window a colour chooser is shown over (none when headless).
    virtual QObject *modalWindow() const { return nullptr; }
};

} // namespace tessaline
