/*
 * Asks the desktop portal over D-Bus for three ranked settings and turns them into one
 * reduce-motion flag. Once the bus probe reports an answer, the constructor's callback subscribes
 * to changes and sends the reads; each reply passes through unwrapped() and reduceFrom() into its
 * slot of reduceBySource_, while answered() counts unanswered_ down. publishIfChanged() waits for
 * that count to reach zero, then writes the first filled slot if it differs from published_. A
 * change signal fills the same slots without touching the count. Appearance settings bypass the
 * slots and go straight to the appearance object.
 */
#include "linux/desktop/PortalMotionPreference.h"

#include "linux/SessionBusProbe.h"

#include "TarrowAnimation/TarrowMotionPreference.h"
#include "TarrowKit/App/TarrowSystemAppearance.h"

#include <QColor>
#include <QDBusArgument>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaType>
#include <QVariant>

#include <utility>

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

// One settings key as the portal addresses it. The rows below must keep the order of Source,
// because read() and sourceOf() cast between the enum and the row index.
struct Setting {
    const char* group;
    const char* key;
};

// Indexed by PortalMotionPreference::Source, in order of precedence.
constexpr Setting settings[] = {
    {"org.freedesktop.appearance", "reduced-motion"},
    {"org.gnome.desktop.interface", "enable-animations"},
    {"org.kde.kdeglobals.KDE", "AnimationDurationFactor"},
};

constexpr auto appearanceGroup = "org.freedesktop.appearance";
// Indexed by PortalMotionPreference::AppearanceKey.
constexpr const char* appearanceKeys[] = {"color-scheme", "accent-color", "contrast"};

// Absent and unconvertible values both become none, so that 0 remains a real answer: 0 gives 0,
// the text "abc" gives none.
std::optional<std::uint32_t> unsignedSetting(const std::optional<QVariant>& value)
{
    if (!value) {
        return std::nullopt;
    }
    bool ok = false;
    const uint number = value->toUInt(&ok);
    return ok ? std::optional<std::uint32_t>(number) : std::nullopt;
}

// The portal's accent is a (ddd) structure of sRGB components; out of range means unset.
std::optional<QColor> accentSetting(const std::optional<QVariant>& value)
{
    // Qt hands over a D-Bus structure still marshalled, as a QDBusArgument; a value of another
    // type cannot be the triple.
    if (!value || value->metaType() != QMetaType::fromType<QDBusArgument>()) {
        return std::nullopt;
    }
    // Must stay const: the const overloads of beginStructure() and endStructure() read, the others
    // write.
    const QDBusArgument argument = qvariant_cast<QDBusArgument>(*value);
    // Checked before extracting, since the three reads below fit only a structure of exactly three
    // doubles.
    if (argument.currentSignature() != QLatin1String("(ddd)")) {
        return std::nullopt;
    }
    double red = -1;
    double green = -1;
    double blue = -1;
    argument.beginStructure();
    argument >> red >> green >> blue;
    argument.endStructure();
    for (const double component : {red, green, blue}) {
        // Written as a negated range test so that NaN, which fails both comparisons, is rejected
        // too. (1, 0.5, 0) passes; (-1, -1, -1) gives none.
        if (!(component >= 0 && component <= 1)) {
            return std::nullopt;
        }
    }
    return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue));
}

// Read answers with the value wrapped in a second variant; ReadOne and SettingChanged
// hand it over as it is.
QVariant unwrapped(QVariant value)
{
    // A loop rather than a single step, so both reply forms end at the plain value: a uint inside
    // one more QDBusVariant takes one round, a bare uint none.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

} // namespace

PortalMotionPreference::PortalMotionPreference(TarrowMotionPreference& preference, QDBusConnection bus)
    : preference_(preference), bus_(std::move(bus))
{
    // The slot's argument type must be known by name before the connection can match it, or
    // the first reader of the process silently hears no change.
    qRegisterMetaType<QDBusVariant>();
    // A bus that does not answer would hold the start up in the subscription below.
    SessionBusProbe::whenAnswering(bus_, this, [this](bool answers) {
        if (!answers) {
            // No call would report back: nothing asks to reduce motion.
            unanswered_ = 0;
            // No slot is filled and nothing has been published yet, so this writes false once.
            publishIfChanged();
            return;
        }
        // Subscribed before reading, so no change between a read and the subscription is lost.
        subscribed_ = bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                                   this, SLOT(settingChanged(QString, QString, QDBusVariant)));
        for (const Source source : {Source::appearance, Source::gnome, Source::kde}) {
            read(source, QStringLiteral("ReadOne"));
        }
        // Tested when the probe reports, not when the callback is made. These reads do not count
        // in unanswered_, so a slow one never delays the motion preference.
        if (appearance_) {
            for (const AppearanceKey key :
                 {AppearanceKey::colorScheme, AppearanceKey::accentColor, AppearanceKey::contrast}) {
                readAppearance(key, QStringLiteral("ReadOne"));
            }
        }
    });
}

PortalMotionPreference::PortalMotionPreference(TarrowMotionPreference& preference, TarrowSystemAppearance& appearance,
                                               QDBusConnection bus)
    : PortalMotionPreference(preference, std::move(bus))
{
    // Set only after the delegated constructor has finished, so the callback made there sees it
    // only when it runs later than this line.
    appearance_ = &appearance;
}

PortalMotionPreference::~PortalMotionPreference()
{
    if (subscribed_) {
        bus_.disconnect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                        SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
}

void PortalMotionPreference::read(Source source, const QString& method)
{
    const Setting& setting = settings[static_cast<int>(source)];
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << QString::fromLatin1(setting.group) << QString::fromLatin1(setting.key);
    // The watcher is a child of this object, which is also the connection's context: destroyed
    // before the reply, it hears nothing.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, source, method](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (!reply.isError()) {
            answered(source, reduceFrom(source, unwrapped(reply.value().variant())));
        } else if (reply.error().type() == QDBusError::UnknownMethod && method == QLatin1String("ReadOne")) {
            // Portals before version 2 of the interface have only Read.
            read(source, QStringLiteral("Read"));
        } else {
            // No portal, or no such key: this source has nothing to say.
            answered(source, std::nullopt);
        }
    });
}

void PortalMotionPreference::readAppearance(AppearanceKey key, const QString& method)
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << QString::fromLatin1(appearanceGroup) << QString::fromLatin1(appearanceKeys[static_cast<int>(key)]);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key, method](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        if (!reply.isError()) {
            applyAppearance(key, unwrapped(reply.value().variant()));
        } else if (reply.error().type() == QDBusError::UnknownMethod && method == QLatin1String("ReadOne")) {
            readAppearance(key, QStringLiteral("Read"));
        } else {
            // Passing none on lets the appearance object tell a missing key from a value of 0.
            applyAppearance(key, std::nullopt);
        }
    });
}

// Needs appearance_ to be set; the constructor's callback and settingChanged() check it before
// they lead here.
void PortalMotionPreference::applyAppearance(AppearanceKey key, const std::optional<QVariant>& value)
{
    switch (key) {
    case AppearanceKey::colorScheme: appearance_->setPortalColorScheme(unsignedSetting(value)); break;
    case AppearanceKey::accentColor: appearance_->setPortalAccentColor(accentSetting(value)); break;
    case AppearanceKey::contrast: appearance_->setPortalContrast(unsignedSetting(value)); break;
    }
}

// Must run exactly once for each source, after any retry: the count goes 3, 2, 1, 0 and only the
// last call can publish first.
void PortalMotionPreference::answered(Source source, std::optional<bool> reduce)
{
    reduceBySource_[static_cast<int>(source)] = reduce;
    --unanswered_;
    publishIfChanged();
}

void PortalMotionPreference::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // The group also holds "reduced-motion", which is not among the appearance keys: it matches
    // nothing in the loop and falls through to the motion sources below.
    if (appearance_ && group == QLatin1String(appearanceGroup)) {
        for (int index = 0; index < appearanceKeyCount; ++index) {
            if (key == QLatin1String(appearanceKeys[index])) {
                applyAppearance(static_cast<AppearanceKey>(index), unwrapped(value.variant()));
                return;
            }
        }
    }
    const std::optional<Source> source = sourceOf(group, key);
    if (!source) {
        return;
    }
    // A value that cannot be read empties the slot, which lets the next source in rank decide. A
    // change that comes before the reads are done is stored here but not yet published.
    reduceBySource_[static_cast<int>(*source)] = reduceFrom(*source, unwrapped(value.variant()));
    publishIfChanged();
}

void PortalMotionPreference::publishIfChanged()
{
    // Until every key has answered, a lower-ranked answer could be overruled a moment later.
    if (unanswered_ > 0) {
        return;
    }
    bool reduce = false;
    // The first slot with a value decides, even when that value is false: {none, true, false}
    // gives true, and {false, none, true} gives false.
    for (const std::optional<bool>& sourceReduces : reduceBySource_) {
        if (sourceReduces) {
            reduce = *sourceReduces;
            break;
        }
    }
    // An empty published_ equals neither true nor false, so the first outcome is written even when
    // it is false.
    if (published_ == reduce) {
        return;
    }
    published_ = reduce;
    preference_.setReduceMotion(reduce);
}

std::optional<PortalMotionPreference::Source> PortalMotionPreference::sourceOf(const QString& group, const QString& key)
{
    for (int index = 0; index < sourceCount; ++index) {
        if (group == QLatin1String(settings[index].group) && key == QLatin1String(settings[index].key)) {
            return static_cast<Source>(index);
        }
    }
    return std::nullopt;
}

std::optional<bool> PortalMotionPreference::reduceFrom(Source source, const QVariant& value)
{
    bool ok = false;
    switch (source) {
    // False and none differ here: 0 gives false, which overrules the lower sources, while a value
    // that is no number gives none and leaves the decision to them.
    case Source::appearance: {
        // 0 is no preference, 1 reduced motion; values added later count as no preference.
        const uint wish = value.toUInt(&ok);
        return ok ? std::optional(wish == 1) : std::nullopt;
    }
    case Source::gnome:
        // Only a real boolean counts, as toBool() returns false for types it cannot convert, and
        // that would read as animations switched off.
        if (value.metaType() != QMetaType::fromType<bool>()) {
            return std::nullopt;
        }
        return !value.toBool();
    case Source::kde: {
        // Some portals hand kdeglobals entries over as their text ("0", "0.5").
        const double factor = value.toDouble(&ok);
        // Only a factor of exactly zero reduces motion: "0" gives true, "0.5" gives false, and
        // text that is no number gives none.
        return ok ? std::optional(factor == 0.0) : std::nullopt;
    }
    }
    return std::nullopt;
}
