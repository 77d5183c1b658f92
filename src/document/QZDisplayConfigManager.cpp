/*
 * Keeps a list of display configurations with the position of the current one, and carries both to
 * and from XML. currentDisplayConfig() indexes the list directly, so the methods that change the
 * list or index leave the index on an existing entry, and input that would empty the list is
 * turned away. Imported text becomes a configuration, gets its view and zoom, and then enters the
 * list.
 */
#include "document/QZDisplayConfigManager.h"

#include "foundation/CTLog.h"

namespace tessaline {

namespace {

const QString kCurrentConfig = QStringLiteral("current_config");
const QString kConfigs = QStringLiteral("configs");

} // namespace

QZDisplayConfigManager::QZDisplayConfigManager()
{
    auto main = QZDisplayConfig::displayConfig();
    main->setName(QStringLiteral("Main"));
    m_configurations.append(std::move(main));
}

QZDisplayConfigManager::Ptr QZDisplayConfigManager::copy() const
{
    // The new manager starts with its own "Main", so the list is replaced, not appended to. The
    // entries are shared pointers: copying the list alone would leave both managers editing the
    // same configurations.
    auto manager = displayConfigManager();
    Configurations copies;
    copies.reserve(m_configurations.size());
    for (const auto &config : m_configurations)
        copies.append(config->copy());
    manager->m_configurations = std::move(copies);
    manager->m_currentIndex = m_currentIndex;
    return manager;
}

void QZDisplayConfigManager::setConfigurations(const Configurations &configurations)
{
    // Null entries are dropped first, so a list of nothing but nulls counts as empty. The kept
    // entries are shared with the caller. An index of 3 over two entries falls back to 0.
    Configurations kept;
    for (const auto &config : configurations)
        if (config)
            kept.append(config);
    if (kept.isEmpty())
        return;
    m_configurations = std::move(kept);
    if (m_currentIndex >= quint64(m_configurations.size()))
        m_currentIndex = 0;
}

void QZDisplayConfigManager::setCurrentIndex(quint64 index)
{
    if (index < quint64(m_configurations.size()))
        m_currentIndex = index;
}

void QZDisplayConfigManager::addNewDisplayConfiguration(bool copyCurrent)
{
    if (copyCurrent) {
        auto config = currentDisplayConfig()->copy();
        config->setName(currentDisplayConfig()->name() + QStringLiteral("-copy"));
        m_configurations.append(std::move(config));
    } else {
        m_configurations.append(QZDisplayConfig::displayConfig());
    }
}

QZDisplayConfig::Ptr QZDisplayConfigManager::addDisplayConfigurationWithXMLStringCueViewReplace(
    const QString &text, QZCueView *view, const std::optional<QSizeF> &viewSize, bool replace)
{
    const auto root = CTXMLObject::rootWithString(text);
    if (!root)
        CTLog::reportStatusLevel(QStringLiteral("The display configuration text could not be read."), 1);
    auto config = root ? QZDisplayConfig::displayConfigWithXMLObject(*root) : QZDisplayConfig::displayConfig();
    if (!root)
        config->setChannelBoxesHeight(config->maxAnnotationsHeight());
    config->initChannelBoxesView(view);
    config->autoZoomInView(viewSize);
    if (replace) {
        // The current configuration must be read before its slot is overwritten; afterwards
        // currentDisplayConfig() would already return the new one.
        currentDisplayConfig()->copySettingsTo(*config);
        m_configurations[qsizetype(m_currentIndex)] = config;
    } else {
        m_configurations.append(config);
        m_currentIndex = quint64(m_configurations.size() - 1);
    }
    return config;
}

void QZDisplayConfigManager::removeDisplayConfigurationAtIndex(quint64 index)
{
    if (m_configurations.size() < 2 || index >= quint64(m_configurations.size()))
        return;
    m_configurations.removeAt(qsizetype(index));
    // Entries behind the removed one move up. With current 2, removing 0 gives 1, still the same
    // configuration; removing 2 itself gives 1, its predecessor. Removing a current entry 0 leaves
    // 0, now the next one.
    if (m_currentIndex >= index && m_currentIndex > 0)
        --m_currentIndex;
}

CTXMLObject::Ptr QZDisplayConfigManager::xmlobject() const
{
    auto xml = CTXMLObject::objectWithIdent(QString::fromLatin1(DisplayConfigsElement));
    xml->addChildWithIdentIntData(kCurrentConfig, int(m_currentIndex));
    auto configs = xml->addChildWithIdent(kConfigs);
    for (const auto &config : m_configurations)
        configs->adoptChild(config->xmlobject());
    return xml;
}

void QZDisplayConfigManager::setupWithXMLObject(const CTXMLObject &xml)
{
    const auto configs = xml.oneChildWithIdent(kConfigs);
    if (!configs)
        return;
    Configurations read;
    for (const auto &element : configs->allChildrenWithIdent(QString::fromLatin1(DisplayConfigElement)))
        read.append(QZDisplayConfig::displayConfigWithXMLObject(*element));
    if (read.isEmpty())
        return;
    m_configurations = std::move(read);
    // The old index may lie beyond the new list, so the first entry is current unless the XML
    // names another. The test is on the signed number: with two entries, both 2 and -1 are
    // refused.
    m_currentIndex = 0;
    if (const auto current = xml.oneChildWithIdent(kCurrentConfig)) {
        const qint64 index = current->integerData();
        if (index >= 0 && index < m_configurations.size())
            m_currentIndex = quint64(index);
    }
}

void QZDisplayConfigManager::initChannelBoxesView(QZCueView *view)
{
    for (const auto &config : m_configurations)
        config->initChannelBoxesView(view);
}

bool QZDisplayConfigManager::writeDisplayConfigToFile(const QZDisplayConfig &config, const QString &path)
{
    return config.xmlobject()->writeToFileWithDocType(path, QString());
}

QZDisplayConfig::Ptr QZDisplayConfigManager::displayConfigFromFile(const QString &path)
{
    const auto root = CTXMLObject::rootFromFilename(path);
    if (!root) {
        // A failed read is reported and gives null, unlike the text import, which goes on with
        // defaults, so the caller must test the result.
        CTLog::reportStatusLevel(QStringLiteral("Could not read the display configuration file %1.").arg(path), 1);
        return nullptr;
    }
    return QZDisplayConfig::displayConfigWithXMLObject(*root);
}

QString QZDisplayConfigManager::xmlStringOfDisplayConfig(const QZDisplayConfig &config)
{
    return config.xmlobject()->stringWithDocType(QString());
}

} // namespace tessaline
