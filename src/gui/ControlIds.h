#pragma once

#include <array>

#include "model/GridRows.h"
#include "model/WiegandSettings.h"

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
// The header of the module name column.
inline constexpr int kNameLabel = 1061;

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

// The buttons of the dialogs: OK (the Close of the package dialogs too) and Cancel.
namespace buttons {

inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;

}  // namespace buttons

// The package information (CShowInfoDlg) and the version list (CUpdateListDlg).
namespace package {

inline constexpr int kTitle = 1059;
inline constexpr int kName = 1060;
inline constexpr int kTitleLabel = 1062;
inline constexpr int kNameLabel = 1063;
inline constexpr int kInformation = 1064;
inline constexpr int kVersionList = 1065;
inline constexpr int kInfoButton = 1056;

}  // namespace package

// The options dialog (COptionDlg); its product-line boxes carry the ids of OptionChecks.
namespace options {

inline constexpr int kProductLines = 1052;
inline constexpr int kProgress = 1002;

}  // namespace options

// The device firmware selection (CUpdDeviceDlg).
namespace firmware {

inline constexpr int kPackageList = 1104;

}  // namespace firmware

// The Wiegand settings dialog (CWiegandDlg).
namespace wiegand {

inline constexpr int kSerialLabel = 1072;
inline constexpr int kSerial = 1073;
inline constexpr int kVersionLabel = 1074;
inline constexpr int kVersion = 1075;
inline constexpr int kOemCodeLengthLabel = 1077;
inline constexpr int kOemCodeLength = 1087;
inline constexpr int kOemCodeLabel = 1103;
inline constexpr int kOemCode = 1102;
inline constexpr int kFacilityCodeLengthLabel = 1078;
inline constexpr int kFacilityCodeLength = 1081;
inline constexpr int kUserIdLengthLabel = 1079;
inline constexpr int kUserIdLength = 1082;
inline constexpr int kTotalLength = 1083;
inline constexpr int kProtocolGroup = 1101;
inline constexpr int kPerScannerRadio = 1085;
inline constexpr int kSingleCodeRadio = 1084;
inline constexpr int kSerialColumn = 1089;
inline constexpr int kFacilityCodeColumn = 1090;
inline constexpr int kFacilityCode = 1100;
// Per scanner: its label, its serial number, its facility code.
inline constexpr std::array<int, kWiegandScanners> kScannerLabels{1086, 1092, 1095, 1098};
inline constexpr std::array<int, kWiegandScanners> kScannerSerials{1080, 1091, 1094, 1097};
inline constexpr std::array<int, kWiegandScanners> kScannerFacilityCodes{1088, 1093, 1096, 1099};

}  // namespace wiegand

}  // namespace quorfw::controlid
