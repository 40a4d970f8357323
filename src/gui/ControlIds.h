#pragma once

#include <array>

#include "model/GridRows.h"

// The control ids the window's controls carry as object names (ControlName), so that tests
// and the screenshots find them. Ids are per window: the same number names different controls
// in different dialogs, hence one namespace for each.
namespace quorfw::controlid {

// The main window (CModuleUpdate2Dlg).
namespace window {

inline constexpr int kConverterSelector = 1000;
inline constexpr int kProgress = 1002;
inline constexpr int kPackageSelector = 1055;
inline constexpr int kInfoButton = 1056;
inline constexpr int kDescription = 1057;
inline constexpr int kToolBar = 0xE800;
inline constexpr int kStatusBar = 0xE801;
// Labels: the converter, then the serial, current, available and update columns.
inline constexpr int kConverterLabel = 1027;
inline constexpr int kSerialLabel = 1029;
inline constexpr int kVersionLabel = 1031;
inline constexpr int kAvailableLabel = 1044;
inline constexpr int kUpdateLabel = 1045;

// The cells of one grid row: serial, current version, version text, available version,
// update state.
struct GridRowIds {
    int serial;
    int version;
    int name;  // 0: the unit row has no version text cell
    int available;
    int state;
};
inline constexpr std::array<GridRowIds, kModuleRowCount> kModuleRows{{
    {1008, 1009, 1023, 1021, 1046},
    {1012, 1013, 1024, 1022, 1047},
    {1014, 1015, 1025, 1018, 1048},
    {1016, 1017, 1026, 1020, 1049},
    {1019, 1028, 1032, 1030, 1051},
    {1033, 1034, 1036, 1035, 1052},
    {1037, 1038, 1040, 1039, 1053},
    {1041, 1043, 1059, 1054, 1058},
}};
inline constexpr GridRowIds kUnitRow{1010, 1011, 0, 1042, 1050};

}  // namespace window

}  // namespace quorfw::controlid
