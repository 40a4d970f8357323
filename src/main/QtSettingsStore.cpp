/*
 * Reads and writes integer and string settings under one QSettings organisation and application,
 * each name prefixed with kSettingsGroup. Every call opens and drops its own QSettings object.
 * Writes sync at once and report whether the store had an error.
 */
#include "main/QtSettingsStore.h"

#include <QSettings>
#include <QString>
#include <QVariant>

namespace quorfw {

namespace {

constexpr const char* kOrganisation = "quor";
constexpr const char* kApplication = "quorFWupdate";

QString Key(std::string_view name)
{
    // The key joins group and name with '/', so group G and name N give "G/N".
    return QString::fromUtf8(kSettingsGroup.data(), static_cast<qsizetype>(kSettingsGroup.size())) + QLatin1Char('/') +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

bool Write(std::string_view name, const QVariant& value)
{
    QSettings settings(kOrganisation, kApplication);
    settings.setValue(Key(name), value);
    // sync is called before status is read, so the returned flag covers the write to storage
    // rather than a deferred one.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

}  // namespace

int QtSettingsStore::ReadInt(std::string_view name, int defaultValue) const
{
    const QSettings settings(kOrganisation, kApplication);
    const QVariant value = settings.value(Key(name));
    // A missing key gives the default. So does a stored value that does not convert to int, such
    // as "abc".
    if (!value.isValid())
        return defaultValue;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : defaultValue;
}

std::string QtSettingsStore::ReadString(std::string_view name, std::string_view defaultValue) const
{
    const QSettings settings(kOrganisation, kApplication);
    const QVariant value = settings.value(Key(name));
    if (!value.isValid())
        return std::string(defaultValue);
    // Any valid value is returned as text, with no check that it was stored as a string.
    return value.toString().toStdString();
}

bool QtSettingsStore::WriteInt(std::string_view name, int value)
{
    return Write(name, QVariant(value));
}

bool QtSettingsStore::WriteString(std::string_view name, std::string_view value)
{
    return Write(name, QVariant(QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()))));
}

}  // namespace quorfw
