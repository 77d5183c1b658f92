/*
 * Records the current preset name of each fader by position and later puts the faders back on
 * those presets. Only names are stored, no levels, so a recall selects presets and leaves levels
 * to the faders' own rules. The record is filled either from a live fader list or from saved XML.
 */
#include "playback/QZFadersConfiguration.h"

#include "playback/QZFader.h"
#include "playback/QZFaderList.h"

namespace tessaline {

std::shared_ptr<QZFadersConfiguration> QZFadersConfiguration::configurationWithNameFaderList(const QString &name,
                                                                                             const QZFaderList &list)
{
    auto configuration = std::make_shared<QZFadersConfiguration>(name, QStringList());
    configuration->setConfigurationFromFaderList(list);
    return configuration;
}

std::shared_ptr<QZFadersConfiguration> QZFadersConfiguration::configurationWithXMLObject(const CTXMLObject &element)
{
    const auto name = element.oneChildWithIdent(QStringLiteral("name"));
    QStringList presets;
    // The order of the entries is what ties them to faders: the first belongs to fader index 0.
    if (const auto config = element.oneChildWithIdent(QStringLiteral("config")))
        for (const auto &s : config->allChildrenWithIdent(QStringLiteral("s")))
            presets.append(s->data());
    return std::make_shared<QZFadersConfiguration>(name ? name->data() : QString(), presets);
}

CTXMLObject::Ptr QZFadersConfiguration::xmlobject() const
{
    auto element = CTXMLObject::objectWithIdent(QStringLiteral("fader-config"));
    element->addChildWithIdentData(QStringLiteral("name"), m_name);
    auto config = element->addChildWithIdent(QStringLiteral("config"));
    for (const QString &preset : m_configuration)
        config->addChildWithIdentData(QStringLiteral("s"), preset);
    return element;
}

void QZFadersConfiguration::setConfigurationFromFaderList(const QZFaderList &list)
{
    m_configuration.clear();
    // A fader without a current preset still adds its null name, so the entries after it keep
    // their positions.
    for (qint64 i = 0; i < list.numberOfFaders(); ++i)
        m_configuration.append(list.faderAtIndex(i)->currentSubName());
}

void QZFadersConfiguration::applyConfigurationToFaderList(QZFaderList &list) const
{
    // With nine faders and five stored names only the first five are touched.
    const qint64 n = std::min<qint64>(list.numberOfFaders(), m_configuration.size());
    // setCurrentTo obeys changeEnabled: without live change a fader whose level is not 0 keeps its
    // preset.
    for (qint64 i = 0; i < n; ++i)
        list.faderAtIndex(i)->setCurrentTo(m_configuration[i]);
}

} // namespace tessaline
