/*
 * Builds the widget of each leaf node from the node's properties, using a default when a property
 * is missing. The functions keep nothing between calls: what must last lives in the widget or in
 * the connections made while it is built. Text fields and toggles are tied to the shared SpecState
 * by key: user input is written to it, and its change signals bring the value back to the control,
 * so two toggles with one key share one value. Buttons and links pass their work to
 * SpecActionRunner, and only while the store isn't editing.
 */
#include "design-screen/SpecContentViews.h"

#include "chrome/ShowText.h"
#include "design-screen/SpecActionRunner.h"
#include "design-screen/SpecButton.h"
#include "design-screen/SpecRoundedBox.h"
#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/SpecTextLabel.h"
#include "design-screen/SpecToggle.h"
#include "design/SpecAttributes.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "project/ProjectFiles.h"
#include "theme/Color.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>
#include <limits>

namespace {
QLabel *symbolLabel(const QString &name, const QColor &color, qreal pointSize)
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("specSymbol"));
    // The pixmap alone doesn't tell what it was drawn from, so name, colour and size stay readable
    // as properties of the label.
    label->setProperty("symbolName", name);
    label->setProperty("symbolColor", color);
    label->setProperty("symbolSize", pointSize);
    label->setPixmap(SpecSymbols::pixmap(name, color, pointSize));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

// Hands back the type it was given, so a call can wrap a new label in one expression. Without a
// colour the palette is left alone and the label keeps the inherited text colour.
template<typename Label> Label *styled(Label *label, const QFont &font, const std::optional<QColor> &color)
{
    label->setFont(font);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

QLabel *plainLabel(const QString &text, const QFont &font, const std::optional<QColor> &color = std::nullopt)
{
    auto *label = new QLabel(text);
    // QLabel guesses the format by default, so text from a node that looks like markup would be
    // rendered as rich text instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    return styled(label, font, color);
}

// Scales the picture to fit a square of the given side, keeping its proportions, and clips its
// corners. It draws at two pixels per point: a 400 by 200 image with side 22 is fitted into 44 by
// 44 pixels, becomes 44 by 22, and shows as 22 by 11 points. Smaller images are enlarged the same
// way.
QPixmap roundedFit(const QImage &image, qreal side, qreal corner)
{
    const qreal ratio = 2.0;
    const QSize target = image.size().scaled(QSize(qRound(side * ratio), qRound(side * ratio)), Qt::KeepAspectRatio);
    QPixmap result(target);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(), QSizeF(target)), corner * ratio, corner * ratio);
    painter.setClipPath(clip);
    painter.drawImage(QRectF(QPointF(), QSizeF(target)), image);
    painter.end();
    // Set only after painting: the drawing above is in pixels, and with the ratio already in place
    // the painter would scale those coordinates a second time.
    result.setDevicePixelRatio(ratio);
    return result;
}
} // namespace

// Works one way only: nothing here restores a control once it is inert, so leaving edit mode takes
// a newly built view. Mouse events go to the widget beneath as if the control weren't there.
void SpecContentViews::makeInert(QWidget *control, bool editing)
{
    if (!editing)
        return;
    control->setAttribute(Qt::WA_TransparentForMouseEvents);
    control->setFocusPolicy(Qt::NoFocus);
}

QWidget *SpecContentViews::textView(const SpecViewContext &context)
{
    const QFont font = SpecTextFonts::font(SpecAttributes::fontFor(context.prop("font")),
                                           SpecAttributes::weightFor(context.prop("weight")));
    QLabel *label = styled(new SpecTextLabel(context.text("text").value_or(QString())), font,
                           specColor(context.prop("color")));
    label->setObjectName(QStringLiteral("specText"));
    // Whatever is neither center nor trailing ends up at the left, so a further alignment value
    // would need its own branch below.
    const auto alignment = SpecAttributes::textAlignmentFor(context.prop("align"));
    label->setAlignment(alignment == SpecHorizontalAlignment::center     ? Qt::AlignHCenter
                        : alignment == SpecHorizontalAlignment::trailing ? Qt::AlignRight
                                                                         : Qt::AlignLeft);
    return label;
}

std::optional<QString> SpecContentViews::projectAssetPath(const QString &assetPath)
{
    const ProjectFiles files = ProjectFiles::current();
    const QString absolute = files.absolutePath(assetPath);
    if (absolute.isEmpty())
        return std::nullopt;
    // The canonical path is empty for a file that doesn't exist, so a missing asset is refused by
    // the same test as one outside the project.
    const QString resolved = QFileInfo(absolute).canonicalFilePath();
    const QString root = QFileInfo(files.root()).canonicalFilePath();
    // The slash keeps out sibling folders that merely start with the same name: with the root
    // /work/app, /work/app2/logo.png doesn't match. Both sides have to be canonical, or a root
    // reached through a link would match none of its own files.
    if (resolved.isEmpty() || root.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    return resolved;
}

QWidget *SpecContentViews::imageView(const SpecViewContext &context)
{
    const double side = SpecAttributes::length(context.prop("size")).value_or(22);
    // A path that is refused or an image that comes back null doesn't end here: control falls
    // through to the symbol below, so the node still shows something.
    if (const auto assetPath = context.text("assetPath")) {
        const auto file = projectAssetPath(*assetPath);
        const QImage image = file ? context.images.image(QUrl::fromLocalFile(*file)) : QImage();
        if (!image.isNull()) {
            auto *label = new QLabel;
            label->setObjectName(QStringLiteral("specPicture"));
            label->setPixmap(roundedFit(image, side, SpecAttributes::length(context.prop("corner")).value_or(0)));
            label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            return label;
        }
    }
    // "systemName" wins over "icon" here, while the badge asks for them in the opposite order.
    const QString name = context.text("systemName").value_or(context.text("icon").value_or(QStringLiteral("questionmark")));
    return symbolLabel(name, context.color(), side);
}

QWidget *SpecContentViews::buttonView(const SpecViewContext &context)
{
    const QString title = context.text("label").value_or(context.text("text").value_or(QStringLiteral("Button")));
    const QString style = context.text("style").value_or(QStringLiteral("filled")).toLower();
    // The style was lowered above, so case doesn't matter, and an unknown style counts as filled.
    const SpecButton::Look look = style == QLatin1String("bordered") ? SpecButton::Look::bordered
                                  : style == QLatin1String("plain")  ? SpecButton::Look::plain
                                                                     : SpecButton::Look::filled;
    auto *button = new SpecButton(title, look, context.color());
    button->setObjectName(QStringLiteral("specButton"));
    const bool editing = context.store.editing();
    makeInert(button, editing);
    // The node can go away before the button does, so both handlers check this guarded pointer
    // before reading it. The state and the store are held as raw pointers and have to outlive the
    // button.
    QPointer<const SpecNode> node(&context.node);
    SpecState *state = &context.state;
    UISpecStore *store = &context.store;
    // In edit mode the button stays enabled whatever the state says. Otherwise each change of a
    // boolean works out the node's condition again, and the call right after this sets the first
    // value.
    const auto refresh = [button, node, state, editing] {
        if (node)
            button->setEnabled(editing || SpecAttributes::isEnabled(*node, *state));
    };
    refresh();
    QObject::connect(state, &SpecState::boolsChanged, button, refresh);
    // The action is read from the node at the click, not when the button is built, so it follows
    // the node's current properties.
    QObject::connect(button, &QAbstractButton::clicked, button, [button, node, state, store] {
        if (node && button->isEnabled() && !store->editing())
            SpecActionRunner::run(node->props().value(QLatin1String("action")), *state, *store);
    });
    return button;
}

QWidget *SpecContentViews::linkView(const SpecViewContext &context)
{
    const QJsonValue url = context.prop("url");
    const QString title = context.text("label").value_or(SpecAttributes::text(url).value_or(QStringLiteral("Link")));
    auto *link = new SpecButton(title, SpecButton::Look::link, QColor(10, 132, 255));
    link->setObjectName(QStringLiteral("specLink"));
    makeInert(link, context.store.editing());
    UISpecStore *store = &context.store;
    // The handler owns a copy of the address and needs no node, unlike the button's. The price is
    // that a changed "url" only takes effect in a newly built view.
    QObject::connect(link, &QAbstractButton::clicked, link, [url, store] {
        if (!store->editing())
            SpecActionRunner::openURL(url);
    });
    return link;
}

QWidget *SpecContentViews::textFieldView(const SpecViewContext &context)
{
    // Fields that name no key all share the value stored under "field".
    const QString key = context.text("key").value_or(QStringLiteral("field"));
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("specTextField"));
    field->setPlaceholderText(context.text("placeholder").value_or(QString()));
    const bool secure = context.prop("secure").toBool(false);
    // A secure field skips the "keyboard" property altogether.
    if (secure) {
        field->setEchoMode(QLineEdit::Password);
    } else {
        const QString keyboard = context.text("keyboard").value_or(QStringLiteral("default")).toLower();
        if (keyboard == QLatin1String("email") || keyboard == QLatin1String("url"))
            field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    }
    field->setFrame(false);
    // No text colour here: typed text takes the theme's, dark or light.
    field->setStyleSheet(QStringLiteral("QLineEdit { padding: 10px; border: none; border-radius: 8px;"
                                        " background: rgba(255,255,255,0.08); }"));
    SpecState *state = &context.state;
    field->setText(state->string(key));
    // textEdited fires for typing but not for setText, so text coming from the state isn't written
    // back to it and the two connections can't chase each other.
    QObject::connect(field, &QLineEdit::textEdited, state, [state, key](const QString &text) { state->setString(key, text); });
    QObject::connect(state, &SpecState::stringsChanged, field,
                     [field, state, key] { showText(field, state->string(key)); });
    makeInert(field, context.store.editing());
    return field;
}

QWidget *SpecContentViews::toggleView(const SpecViewContext &context)
{
    const QString key = context.text("key").value_or(QStringLiteral("toggle"));
    auto *toggle = new SpecToggle(context.text("label").value_or(QString()));
    toggle->setObjectName(QStringLiteral("specToggle"));
    SpecState *state = &context.state;
    // Set before the connections are made, so showing the stored value doesn't count as a change
    // by the user.
    toggle->setChecked(state->boolValue(key));
    QObject::connect(toggle, &QAbstractButton::toggled, state, [state, key](bool on) { state->setBool(key, on); });
    // The signal doesn't say which key changed, so each toggle compares its own. Without the
    // comparison a change elsewhere would set this one again for nothing.
    QObject::connect(state, &SpecState::boolsChanged, toggle, [toggle, state, key] {
        if (toggle->isChecked() != state->boolValue(key))
            toggle->setChecked(state->boolValue(key));
    });
    makeInert(toggle, context.store.editing());
    return toggle;
}

QWidget *SpecContentViews::badgeView(const SpecViewContext &context)
{
    const QColor color = context.color();
    auto *badge = new SpecRoundedBox;
    badge->setObjectName(QStringLiteral("specBadge"));
    badge->setFill(Color::withOpacity(color, 0.15));
    badge->setRadius(-1);
    auto *row = new QHBoxLayout(badge);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(4);
    const QFont font = SpecTextFonts::system(12, SpecFontWeight::semibold);
    // The icon is optional: with neither property the badge holds its text alone.
    if (const auto icon = context.text("icon").has_value() ? context.text("icon") : context.text("systemName"))
        row->addWidget(symbolLabel(*icon, color, 12), 0, Qt::AlignVCenter);
    row->addWidget(plainLabel(context.text("label").value_or(context.text("text").value_or(QString())), font, color),
                   0, Qt::AlignVCenter);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return badge;
}

// Casting a double that is NaN or out of range to an integer is undefined, so those cases are
// answered before the cast. For example 6.9 gives 6, -6.9 gives -6, and 1e30 gives the largest
// 64-bit value.
long long SpecContentViews::streakCount(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double limit = 9223372036854775807.0; // 2^63, the first value out of range
    // The bounds differ on purpose in their comparison: 2^63 is already too large, while -2^63 is
    // itself a valid result and may reach the cast.
    if (value >= limit)
        return std::numeric_limits<long long>::max();
    if (value < -limit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(std::trunc(value));
}

QWidget *SpecContentViews::streakView(const SpecViewContext &context)
{
    auto *streak = new QWidget;
    streak->setObjectName(QStringLiteral("specStreak"));
    auto *row = new QHBoxLayout(streak);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbolLabel(context.text("icon").value_or(QStringLiteral("flame.fill")), context.color(SpecViewContext::orange), 18),
                   0, Qt::AlignVCenter);
    const long long count = streakCount(specNumber(context.prop("count")).value_or(0));
    QLabel *number = plainLabel(QString::asprintf("%lld", count), SpecTextFonts::system(22, SpecFontWeight::bold));
    number->setObjectName(QStringLiteral("specStreakCount"));
    row->addWidget(number, 0, Qt::AlignVCenter);
    // The caption takes the palette's placeholder colour, which sets it back from the number
    // beside it.
    QLabel *caption = plainLabel(context.text("label").value_or(QStringLiteral("days")), SpecTextFonts::system(12),
                                 streak->palette().color(QPalette::PlaceholderText));
    row->addWidget(caption, 0, Qt::AlignVCenter);
    streak->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return streak;
}

QWidget *SpecContentViews::dividerView(const SpecViewContext &)
{
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("specDivider"));
    line->setFixedHeight(1);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    line->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.15);"));
    return line;
}

QWidget *SpecContentViews::spacerView(const SpecViewContext &context)
{
    auto *space = new QWidget;
    space->setObjectName(QStringLiteral("specSpacer"));
    // The minimum holds in both directions, since the spacer doesn't know whether it stands in a
    // row or a column. Without "minLength" it can shrink to nothing.
    const int least = qRound(SpecAttributes::length(context.prop("minLength")).value_or(0));
    space->setMinimumSize(least, least);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return space;
}

QWidget *SpecContentViews::unknownView(const SpecViewContext &context)
{
    // Shows the unrecognised type's name in the node's place, so the rest of the design still
    // renders around it.
    QLabel *label = plainLabel(QStringLiteral("⚠️ unknown: ") + context.node.type(),
                               SpecTextFonts::font(SpecTextStyle::caption), SpecViewContext::orange);
    label->setObjectName(QStringLiteral("specUnknown"));
    return label;
}
