/*
 * Builds the main window's installation grid and updates its cells row by row. The constructor
 * lays out a header, the control unit's row and the module rows, with a station picture in column
 * 0 for the unit and the scanned module rows only. Every public call reaches a row's widgets
 * through Row, where kUnitRow picks the unit row and any other number a module row.
 * SetRestartCheck reads the row's cell texts back for its tool tip, so ShowRow and
 * SetAvailableVersion fill them first.
 */
#include "gui/InstallationGrid.h"

#include <QAction>
#include <QGridLayout>
#include <QPolygonF>

#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include "base/UiStringIds.h"
#include "base/UiStrings.h"
#include "gui/ControlIds.h"
#include "gui/GuiText.h"

namespace quorfw {

namespace {

namespace ids = controlid::window;

// A value cell, read-only and out of the focus chain, so Tab never stops on it; its object name is
// the control id in decimal.
QLineEdit* MakeCell(QWidget* parent, int id)
{
    auto* cell = new QLineEdit(parent);
    cell->setObjectName(ControlName(static_cast<std::uint32_t>(id)));
    cell->setReadOnly(true);
    cell->setFocusPolicy(Qt::NoFocus);
    // A hidden cell keeps its place, so the grid does not jump while a scan fills it.
    QSizePolicy policy = cell->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    cell->setSizePolicy(policy);
    return cell;
}

QLabel* MakeHeader(QWidget* parent, int id, std::uint32_t text)
{
    auto* label = new QLabel(UiText(text), parent);
    label->setObjectName(ControlName(static_cast<std::uint32_t>(id)));
    return label;
}

// A square picture on a transparent ground, drawn antialiased by `draw`.
QPixmap DrawnPicture(int size, const std::function<void(QPainter&)>& draw)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return picture;
}

// The picture of a station kind, from the stations strip (data/images/make_station_images.py).
QPixmap StationPixmap(StationKind kind)
{
    // The strip is loaded on the first call and kept; it holds one square frame per kind, side by
    // side, each as wide as the strip is high. With a strip 32 pixels high, the kind whose value
    // is 2 is the square from x = 64 to 95.
    static const QPixmap strip(QStringLiteral(":/images/stations.png"));
    const int side = strip.height();
    return strip.copy(static_cast<int>(kind) * side, 0, side, side);
}

// The restart check's icon: a green disc with a tick (verified), an amber diamond with a
// question mark (not confirmed), a red triangle with an exclamation mark (another version).
QIcon RestartCheckIcon(RestartCheck check)
{
    constexpr int kSize = 16;
    // Shapes are laid out on the 16-pixel square: the disc is inset one pixel on each side, the
    // diamond and triangle reach to within half a pixel of the edges, and the "!" is moved down 3
    // pixels into the triangle's wider lower part. RestartCheck::None leaves the picture
    // transparent.
    return QIcon(DrawnPicture(kSize, [check](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(11);
        painter.setFont(font);
        const QRectF box(0, 0, kSize, kSize);
        switch (check) {
        case RestartCheck::Verified: {
            painter.setBrush(QColor(0x2e, 0x7d, 0x32));
            painter.drawEllipse(box.adjusted(1, 1, -1, -1));
            QPen tick(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter.setPen(tick);
            painter.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
            break;
        }
        case RestartCheck::NotBack:
            painter.setBrush(QColor(0xe0, 0x8a, 0x00));
            painter.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 8), QPointF(8, 15.5), QPointF(0.5, 8)}));
            painter.setPen(Qt::black);
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
            break;
        case RestartCheck::OtherVersion:
            painter.setBrush(QColor(0xc6, 0x28, 0x28));
            painter.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 15), QPointF(0.5, 15)}));
            painter.setPen(Qt::white);
            painter.drawText(box.adjusted(0, 3, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
            break;
        case RestartCheck::None:
            break;
        }
    }));
}

}  // namespace

InstallationGrid::InstallationGrid(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->addWidget(MakeHeader(this, ids::kSerialLabel, kTextSerialColumn), 0, 1);
    grid->addWidget(MakeHeader(this, ids::kVersionLabel, kTextVersionColumn), 0, 2);
    grid->addWidget(MakeHeader(this, ids::kNameLabel, kTextModuleNameColumn), 0, 3);
    grid->addWidget(MakeHeader(this, ids::kAvailableLabel, kTextAvailableColumn), 0, 4);
    grid->addWidget(MakeHeader(this, ids::kUpdateLabel, kTextUpdateColumn), 0, 5);

    // The unit row gets no name cell, so column 3 stays empty there; only decorated rows get a
    // picture in column 0.
    auto addRow = [&](RowWidgets& widgets, const ids::GridRowIds& rowIds, int gridRow, bool unit, bool decorated) {
        if (decorated) {
            // Empty until the row shows a station; it keeps its place meanwhile.
            widgets.picture = new QLabel(this);
            // Module picture names count from 0: grid row 2 is "station0", grid row 5 is
            // "station3".
            widgets.picture->setObjectName(unit ? QStringLiteral("station-unit")
                                                : QStringLiteral("station%1").arg(gridRow - 2));
            // Every picture takes the size of one frame of the strip, whichever kind it later
            // shows.
            widgets.picture->setFixedSize(StationPixmap(StationKind::ControlUnit).size());
            QSizePolicy policy = widgets.picture->sizePolicy();
            policy.setRetainSizeWhenHidden(true);
            widgets.picture->setSizePolicy(policy);
            widgets.picture->hide();
            grid->addWidget(widgets.picture, gridRow, 0);
        }
        widgets.serial = MakeCell(this, rowIds.serial);
        widgets.version = MakeCell(this, rowIds.version);
        widgets.available = MakeCell(this, rowIds.available);
        widgets.state = MakeCell(this, rowIds.state);
        grid->addWidget(widgets.serial, gridRow, 1);
        grid->addWidget(widgets.version, gridRow, 2);
        if (!unit) {
            widgets.name = MakeCell(this, rowIds.name);
            grid->addWidget(widgets.name, gridRow, 3);
        }
        grid->addWidget(widgets.available, gridRow, 4);
        grid->addWidget(widgets.state, gridRow, 5);
    };
    // The unit row, then module rows 0-7; rows 4-7 are never filled or shown.
    addRow(unit_, ids::kUnitRow, 1, true, true);
    for (int row = 0; row < kModuleRowCount; ++row) {
        RowWidgets& widgets = modules_[static_cast<std::size_t>(row)];
        // Module row r sits at grid row r + 2, under the header (row 0) and the unit row (row 1);
        // only rows below kScannedModuleRows get a picture.
        addRow(widgets, ids::kModuleRows[static_cast<std::size_t>(row)], row + 2, false, row < kScannedModuleRows);
        if (row >= kScannedModuleRows) {
            for (QLineEdit* cell : {widgets.serial, widgets.version, widgets.name, widgets.available, widgets.state}) {
                QSizePolicy policy = cell->sizePolicy();
                // These cells give up their place when hidden, so no blank band is left under the
                // scanned rows.
                policy.setRetainSizeWhenHidden(false);
                cell->setSizePolicy(policy);
                cell->hide();
            }
        }
    }
    // The update state's texts are the longest in some languages; serial numbers have 14 digits.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 2);
    grid->setColumnStretch(4, 2);
    grid->setColumnStretch(5, 4);
    // The empty row under the last module row takes the spare height, so the rows stay packed at
    // the top.
    grid->setRowStretch(kModuleRowCount + 2, 1);
}

InstallationGrid::RowWidgets& InstallationGrid::Row(int row)
{
    // at() throws std::out_of_range for a number that is neither kUnitRow nor a module index below
    // kModuleRowCount.
    return row == kUnitRow ? unit_ : modules_.at(static_cast<std::size_t>(row));
}

void InstallationGrid::HideIdentities()
{
    // Covers the unit row and the scanned module rows, pictures included; the unscanned rows were
    // hidden at construction and stay so.
    for (int row = kUnitRow; row < kScannedModuleRows; ++row) {
        ShowIdentity(Row(row), false);
    }
}

void InstallationGrid::ShowIdentity(RowWidgets& widgets, bool visible)
{
    widgets.serial->setVisible(visible);
    widgets.version->setVisible(visible);
    if (widgets.name != nullptr) {
        widgets.name->setVisible(visible);
    }
    // A picture is shown by ShowStation only, once the row's station is known.
    if (widgets.picture != nullptr && !visible) {
        widgets.picture->hide();
    }
}

void InstallationGrid::ShowStation(int row, std::optional<StationKind> kind, const QString& toolTip)
{
    RowWidgets& widgets = Row(row);
    // The tool tip goes on each identity cell the row has; the unit row's missing name cell is
    // skipped.
    for (QWidget* cell : {static_cast<QWidget*>(widgets.serial), static_cast<QWidget*>(widgets.version),
                          static_cast<QWidget*>(widgets.name)}) {
        if (cell != nullptr) {
            cell->setToolTip(toolTip);
        }
    }
    if (widgets.picture != nullptr) {
        // Without a kind the pixmap is cleared and the picture hidden; a row without a picture
        // only gets the tool tips.
        widgets.picture->setPixmap(kind ? StationPixmap(*kind) : QPixmap());
        widgets.picture->setToolTip(toolTip);
        widgets.picture->setVisible(kind.has_value());
    }
}

void InstallationGrid::ShowRow(int row, const RowIdentity& identity, bool visible)
{
    RowWidgets& widgets = Row(row);
    // Hiding a row leaves its texts as they were; only a shown row gets new ones.
    if (visible) {
        widgets.serial->setText(QString::fromStdString(identity.serial));
        widgets.version->setText(QString::fromStdString(identity.version));
        // A name is written only when the identity has one, so a row whose identity has none keeps
        // the name it showed before.
        if (widgets.name != nullptr && identity.hasName) {
            widgets.name->setText(QString::fromStdString(identity.name));
        }
    }
    ShowIdentity(widgets, visible);
}

void InstallationGrid::SetAvailableVersion(int row, const std::string& text)
{
    Row(row).available->setText(QString::fromStdString(text));
}

void InstallationGrid::SetUpdateStateText(int row, const std::string& text)
{
    RowWidgets& widgets = Row(row);
    // Clearing the tip and icon keeps a restart outcome from standing beside a state text it does
    // not belong to.
    widgets.state->setText(QString::fromStdString(text));
    widgets.state->setToolTip(QString());
    RemoveStateIcon(widgets);
}

void InstallationGrid::RemoveStateIcon(RowWidgets& widgets)
{
    if (widgets.stateIcon != nullptr) {
        // The action is taken off the cell before it is deleted, and the pointer reset so a later
        // call neither removes nor deletes it twice.
        widgets.state->removeAction(widgets.stateIcon);
        delete widgets.stateIcon;
        widgets.stateIcon = nullptr;
    }
}

void InstallationGrid::ShowAvailabilityCells(int row, bool visible)
{
    Row(row).available->setVisible(visible);
    Row(row).state->setVisible(visible);
}

void InstallationGrid::SetRestartCheck(int row, RestartCheck check)
{
    RowWidgets& widgets = Row(row);
    // The tip uses the cells as they read now: the serial, the reported version and the available
    // version, which stands for the one programmed.
    const std::string serial = widgets.serial->text().toStdString();
    const std::string reported = widgets.version->text().toStdString();
    const std::string programmed = widgets.available->text().toStdString();
    std::string tip;
    switch (check) {
    case RestartCheck::Verified:
        tip = FormatUiString(kTextRestartVerified, serial, reported);
        break;
    case RestartCheck::NotBack:
        tip = FormatUiString(kTextRestartNotBack, serial);
        break;
    case RestartCheck::OtherVersion:
        tip = FormatUiString(kTextRestartOtherVersion, serial, reported, programmed);
        break;
    case RestartCheck::None:
        break;
    }
    // For None the tip is empty, so no tool tip is shown.
    widgets.state->setToolTip(QString::fromStdString(tip).trimmed());
    // Any earlier icon goes first, so a row never carries two.
    RemoveStateIcon(widgets);
    if (check != RestartCheck::None) {
        widgets.stateIcon = widgets.state->addAction(RestartCheckIcon(check), QLineEdit::LeadingPosition);
        // Named after the outcome, so that a test can tell which icon a row shows.
        widgets.stateIcon->setObjectName(check == RestartCheck::Verified  ? QStringLiteral("verified")
                                         : check == RestartCheck::NotBack ? QStringLiteral("not-confirmed")
                                                                          : QStringLiteral("other-version"));
    }
}

}  // namespace quorfw
