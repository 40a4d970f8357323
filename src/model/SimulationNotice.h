#pragma once

#include <string>

namespace quorfw {

class MainModel;

// The chosen converter is the simulated one: what the window shows comes from no real site,
// and a screenshot of it must say so.
[[nodiscard]] bool RunsOnSimulation(const MainModel& model);

// The main window's caption; marked as a simulation while the window runs on one.
[[nodiscard]] std::string WindowCaption(bool simulated);

}  // namespace quorfw
