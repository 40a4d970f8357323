#pragma once

#include <string>

namespace quorfw::test {

// Versions of the package sections, by the station they address; empty leaves the section
// out (the package then has no version for that station).
struct PackageVersions {
    std::string unit = "2.5.4.0";
    std::string scanner5 = "6.4.10.0";
    std::string scanner6 = "3.0.4.20";
    std::string keypad = "1.2.1.0";
};

// A package for the default simulated installation, images kept small so that whole
// update runs take little computing. `unitSection` replaces the unit's section body.
inline std::string InstallationManifest(const PackageVersions& v, const std::string& name = "Test package",
                                        const std::string& articles = "100301 200501 200601 300701",
                                        const std::string& unitSection = {})
{
    std::string m = "format = 7\nkey = 0x3C5A9E70\nheader = long\ntitle = " + name + " title\nname = " + name +
                    "\narticles = " + articles + "\n";
    if (!v.unit.empty()) {
        m += "[type 3]\nversion = " + v.unit + "\n";
        m += unitSection.empty() ? "wrap = composite\ndata = generate firmware size=6K seed=31\n"
                                   "data2 = generate firmware size=1K seed=32\n"
                                 : unitSection;
    }
    if (!v.scanner5.empty()) {
        m += "[type 5]\nversion = " + v.scanner5 + "\ndata = generate module size=12K seed=51\n";
    }
    if (!v.scanner6.empty()) {
        m += "[type 6]\nversion = " + v.scanner6 + "\ndata = generate module size=10K seed=61\n";
    }
    if (!v.keypad.empty()) {
        m += "[type 7]\nversion = " + v.keypad + "\ndata = generate firmware size=4K seed=71\n";
    }
    m += "[section 4]\ndata = generate settings seed=4\n[section 5]\ndata = generate settings seed=5\n";
    return m;
}

}  // namespace quorfw::test
