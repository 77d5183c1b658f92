#pragma once

#include "foundation/CTXMLObject.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaline {

class QZFaderList;

// A named record of which preset each fader shows. Main thread.
class QZFadersConfiguration
{
public:
    QZFadersConfiguration(const QString &name, const QStringList &configuration)
        : m_name(name), m_configuration(configuration)
    {
    }
    static std::shared_ptr<QZFadersConfiguration> configurationWithNameFaderList(const QString &name,
                                                                                 const QZFaderList &list);
    static std::shared_ptr<QZFadersConfiguration> configurationWithXMLObject(const CTXMLObject &element);
    CTXMLObject::Ptr xmlobject() const;
    void setConfigurationFromFaderList(const QZFaderList &list);
    // Each fader present takes its stored preset, when it has that preset.
    void applyConfigurationToFaderList(QZFaderList &list) const;

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const QStringList &configuration() const { return m_configuration; }

private:
    QString m_name;
    QStringList m_configuration;
};

} // namespace tessaline
