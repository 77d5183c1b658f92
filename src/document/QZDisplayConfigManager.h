#pragma once

#include "document/QZDisplayConfig.h"
#include "foundation/CTXMLObject.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZCueView;

// XML names of a show's display configurations.
inline constexpr char DisplayConfigsElement[] = "display_configs";

// A show's ordered list of display configurations with one current entry.
// The list always holds at least one configuration and the current index
// names one of them. Reads and writes "display_configs" (kept in the show
// file) and single configurations as "qzdconfig" files or XML text.
// Owns its configurations. Main thread.
class QZDisplayConfigManager
{
public:
    using Ptr = std::shared_ptr<QZDisplayConfigManager>;
    using Configurations = QList<QZDisplayConfig::Ptr>;

    // One configuration named "Main", current.
    QZDisplayConfigManager();
    static Ptr displayConfigManager() { return std::make_shared<QZDisplayConfigManager>(); }
    // A copy of every configuration, same current index.
    Ptr copy() const;

    const Configurations &configurations() const { return m_configurations; }
    // An empty list is refused (the list keeps its entries); the index is
    // brought back into the new list.
    void setConfigurations(const Configurations &configurations);
    quint64 currentIndex() const { return m_currentIndex; }
    // Ignored unless it names an entry.
    void setCurrentIndex(quint64 index);
    const QZDisplayConfig::Ptr &currentDisplayConfig() const { return m_configurations.at(qsizetype(m_currentIndex)); }

    // Appends a copy of the current one named "<name>-copy", or a new
    // default one; the current index stays.
    void addNewDisplayConfiguration(bool copyCurrent);
    // Reads one "dc" text. replace: it takes the current one's place with
    // the current one's settings, name and colours; else it is appended and
    // becomes current. Text that does not parse gives the defaults.
    QZDisplayConfig::Ptr addDisplayConfigurationWithXMLStringCueViewReplace(const QString &text, QZCueView *view,
                                                                            const std::optional<QSizeF> &viewSize,
                                                                            bool replace);
    // The last configuration stays; out-of-range indexes are ignored.
    void removeDisplayConfigurationAtIndex(quint64 index);

    // "display_configs" with "current_config" then "configs".
    CTXMLObject::Ptr xmlobject() const;
    // Refills the list from the "dc" children of "configs"; none leaves it
    // as it is. "current_config" is taken only when it names an entry.
    void setupWithXMLObject(const CTXMLObject &xml);
    void initChannelBoxesView(QZCueView *view);

    // The "qzdconfig" file: the prolog and one "dc" root. Writes atomically
    // (an error is shown and false returned); reads nullptr from a file
    // that does not parse.
    static bool writeDisplayConfigToFile(const QZDisplayConfig &config, const QString &path);
    static QZDisplayConfig::Ptr displayConfigFromFile(const QString &path);
    // The same text as a string (script exchange).
    static QString xmlStringOfDisplayConfig(const QZDisplayConfig &config);

private:
    Configurations m_configurations;
    quint64 m_currentIndex = 0;
};

} // namespace tessaline
