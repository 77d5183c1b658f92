#pragma once

#include <QtGlobal>

#include <memory>

namespace tessaline {

class QZPart;

// A target level handed to a fade buffer: percent, whether it merges
// highest-takes-precedence, whether it is taken as it stands, and the cue's
// timing part that fades it (nullptr for the cue itself). Made on the main
// thread when a fade starts; read by the output thread afterwards.
class QZChannelLevelRef
{
public:
    QZChannelLevelRef(double level, bool htp, bool take, std::shared_ptr<QZPart> part)
        : m_level(level), m_htp(htp), m_take(take), m_part(std::move(part))
    {
    }
    static std::shared_ptr<QZChannelLevelRef> channelLevelRefWithLevelHtpPart(double level, bool htp,
                                                                             std::shared_ptr<QZPart> part)
    {
        return std::make_shared<QZChannelLevelRef>(level, htp, false, std::move(part));
    }
    static std::shared_ptr<QZChannelLevelRef> channelLevelRefWithLevelHtpTakePart(double level, bool htp, bool take,
                                                                                 std::shared_ptr<QZPart> part)
    {
        return std::make_shared<QZChannelLevelRef>(level, htp, take, std::move(part));
    }

    double level() const { return m_level; }
    bool htp() const { return m_htp; }
    bool take() const { return m_take; }
    const std::shared_ptr<QZPart> &part() const { return m_part; }
    void setLevel(double level) { m_level = level; }
    void setHTP(bool htp) { m_htp = htp; }

    // A non-intensity byte unchanged; an intensity byte times the master
    // (clamped to 0-1), halves away from zero, saturating.
    quint8 dmxLevelForInputMaster(quint8 input, float master) const
    {
        if (m_htp)
            return input;
        const float m = master > 0 ? (master > 1 ? 1.0f : master) : 0.0f;
        return quint8(double(input) * m + 0.5);
    }

private:
    double m_level = 0;
    bool m_htp = false;
    bool m_take = false;
    std::shared_ptr<QZPart> m_part;
};

} // namespace tessaline
