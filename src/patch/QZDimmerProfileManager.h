#pragma once

#include "patch/QZStoredSwitch.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// Dimmer profiles: every DMX byte an interface sends passes through
// outputForProfile() with the profile number of its address.
// Profiles 0-9: 0 linear, 1 hot patch (full while the hot-patch switch is on,
// else off), 2 non-dim, 3-8 the six curves ("Slow a", "Fast", "Relative",
// "LED Fast Start", "User A", "User B"), 9 off; any other number is linear.
//
// Owns: its six curves as one immutable table set. A change (reading a file)
// builds a whole new set and swaps the pointer, so the output thread reads
// without a lock and never sees a half-written curve. Replaced sets are kept
// until the manager goes, since a reader may still hold one.
// Threads: outputFor()/outputForProfile() and the hot-patch switch from any
// thread (the output thread); everything else from the main thread.
namespace tessaline {

class QZDimmerProfileManager
{
public:
    static constexpr int kNumberOfCurves = 6;
    static constexpr int kFirstCurveProfile = 3;
    using Curve = std::array<std::uint8_t, 256>;
    using Curves = std::array<Curve, kNumberOfCurves>;

    // A manager with the built-in curves.
    QZDimmerProfileManager();
    QZDimmerProfileManager(const QZDimmerProfileManager &) = delete;
    QZDimmerProfileManager &operator=(const QZDimmerProfileManager &) = delete;

    // The instance form of outputForProfile(): this manager's curves.
    std::uint8_t outputFor(std::uint8_t value, std::uint8_t profile) const
    {
        return mapThrough(*m_profile.load(std::memory_order_acquire), value, profile);
    }
    // The shared manager's curves (the built-in ones before it exists).
    // Allocation-free and lock-free: safe on the output thread.
    static std::uint8_t outputForProfile(std::uint8_t value, std::uint8_t profile)
    {
        return mapThrough(*s_sharedCurves.load(std::memory_order_acquire), value, profile);
    }

    const Curves &curves() const { return *m_profile.load(std::memory_order_acquire); }
    static const Curves &builtInCurves();
    static QString nameOfCurve(int table);

    // The shared manager.
    static void initSharedDimmerProfileManager();
    static QZDimmerProfileManager *sharedProfileManager();
    static void releaseSharedDimmerProfileManager();

    // "profiles.txt" in the user's support folder.
    static QString userProfilePath();
    static void writeSharedDimmerProfilesToUserFile();

    // The file: a count line, then per curve a name line and 256 "in=out" lines.
    QString stringRepresentation() const;
    bool saveToFile(const QString &path, QString *error) const;
    // Leaves the curves unchanged unless the whole file has the expected shape.
    bool readFromFile(const QString &path);
    bool readFromString(const QString &text);

    // The curves as a table: "profile a", then "in,t0,...,t5" lines.
    QString csvProfiles() const;
    // Written to csvprofiles.csv on the user's desktop.
    bool saveToCSV() const;

    // The hot-patch switch (profile 1), kept under "QZ_MASTER_HOTPATCH_ENABLED".
    static bool hotpatchEnabled() { return s_hotpatchEnabled.isOn(); }
    static void setHotpatchEnabled(bool enabled);
    static void initHotpatchEnabled();
    static void toggleHotpatchEnabled();

private:
    static std::uint8_t mapThrough(const Curves &curves, std::uint8_t value, std::uint8_t profile)
    {
        switch (profile) {
        case 0:
            return value;
        case 1:
            return hotpatchEnabled() ? 255 : 0;
        case 2:
            return value != 0 ? 255 : 0;
        case 3: case 4: case 5: case 6: case 7: case 8:
            return curves[profile - kFirstCurveProfile][value];
        case 9:
            return 0;
        default:
            return value;
        }
    }
    void installCurves(std::unique_ptr<const Curves> curves);

    std::atomic<const Curves *> m_profile;
    std::vector<std::unique_ptr<const Curves>> m_generations; // every set this manager published

    static std::atomic<const Curves *> s_sharedCurves;
    static QZStoredSwitch s_hotpatchEnabled; // "QZ_MASTER_HOTPATCH_ENABLED"
};

} // namespace tessaline
