/*
 * Holds a fixed table of symbol names in titled groups and narrows it by a search text. The table
 * is built once and handed out by reference, while a search returns a new list with just the
 * groups that still have a match. The icon picker shows one section for each returned group and
 * falls back to the no-match sentence when the list comes back empty.
 */
#include "design-screen/IconCatalogue.h"

#include "core/TextBlanks.h"

using namespace Qt::StringLiterals;

const QList<IconCategory> &IconCatalogue::categories()
{
    // A function-local static is built on the first call and const afterwards, so the returned
    // reference stays valid for the rest of the run. The order written here is the order of
    // sections and tiles in the picker. Keep new names in lower case: filtered() lowers the query
    // and then compares case-sensitively, so a capital letter in a name could never be matched.
    static const QList<IconCategory> catalogue{
        {u"People & Account"_s,
         {u"person"_s, u"person.fill"_s, u"person.crop.circle"_s, u"person.crop.circle.fill"_s,
          u"person.crop.circle.badge.checkmark"_s, u"person.crop.circle.badge.plus"_s, u"person.2"_s,
          u"person.2.fill"_s, u"person.3.fill"_s, u"person.text.rectangle"_s, u"person.badge.key.fill"_s,
          u"figure.wave"_s}},
        {u"Security"_s,
         {u"lock"_s, u"lock.fill"_s, u"lock.open.fill"_s, u"lock.shield.fill"_s, u"key.fill"_s, u"faceid"_s,
          u"touchid"_s, u"checkmark.shield.fill"_s, u"app.badge.checkmark"_s, u"shield.fill"_s,
          u"exclamationmark.shield.fill"_s}},
        {u"Communication"_s,
         {u"envelope"_s, u"envelope.fill"_s, u"envelope.open.fill"_s, u"message.fill"_s, u"phone.fill"_s, u"bell"_s,
          u"bell.fill"_s, u"bell.badge.fill"_s, u"bubble.left.fill"_s, u"bubble.left.and.bubble.right.fill"_s,
          u"paperplane.fill"_s}},
        {u"Actions & Controls"_s,
         {u"plus"_s,
          u"plus.circle.fill"_s,
          u"minus"_s,
          u"minus.circle.fill"_s,
          u"xmark"_s,
          u"xmark.circle.fill"_s,
          u"checkmark"_s,
          u"checkmark.circle.fill"_s,
          u"chevron.right"_s,
          u"chevron.left"_s,
          u"chevron.up"_s,
          u"chevron.down"_s,
          u"arrow.up.right"_s,
          u"arrow.right"_s,
          u"arrow.clockwise"_s,
          u"trash.fill"_s,
          u"pencil"_s,
          u"square.and.pencil"_s,
          u"magnifyingglass"_s,
          u"line.3.horizontal"_s,
          u"ellipsis"_s,
          u"gearshape.fill"_s,
          u"slider.horizontal.3"_s}},
        {u"Media & Files"_s,
         {u"photo.fill"_s, u"camera.fill"_s, u"video.fill"_s, u"play.fill"_s, u"pause.fill"_s, u"doc.fill"_s,
          u"doc.text.fill"_s, u"folder.fill"_s, u"paperclip"_s, u"square.and.arrow.up"_s, u"square.and.arrow.down"_s,
          u"link"_s}},
        {u"Status & Feedback"_s,
         {u"star.fill"_s, u"heart.fill"_s, u"flag.fill"_s, u"bookmark.fill"_s, u"exclamationmark.triangle.fill"_s,
          u"info.circle.fill"_s, u"questionmark.circle.fill"_s, u"flame.fill"_s, u"sparkles"_s, u"bolt.fill"_s}},
        {u"Commerce & Data"_s,
         {u"cart.fill"_s, u"creditcard.fill"_s, u"dollarsign.circle.fill"_s, u"bag.fill"_s, u"chart.bar.fill"_s,
          u"chart.pie.fill"_s, u"list.bullet"_s, u"square.grid.2x2.fill"_s, u"tray.full.fill"_s,
          u"shippingbox.fill"_s}},
        {u"Navigation & Layout"_s,
         {u"house.fill"_s, u"map.fill"_s, u"location.fill"_s, u"compass.drawing"_s, u"calendar"_s, u"clock.fill"_s,
          u"square.split.2x1"_s, u"sidebar.left"_s}},
    };
    return catalogue;
}

QList<IconCategory> IconCatalogue::filtered(const QString &query)
{
    // Returning the catalogue by value is cheap, because QList shares its data until one copy is
    // changed.
    if (TextBlanks::trimmed(query).isEmpty())
        return categories();
    // Blanks only choose between the two answers: " lock" matches nothing.
    const QString needle = query.toLower();
    // The match may start anywhere in a name: "lock" keeps four symbols under Security and also
    // "clock.fill" under Navigation & Layout, so two groups come back.
    QList<IconCategory> shown;
    for (const IconCategory &category : categories()) {
        QStringList matching;
        for (const QString &symbol : category.symbols)
            if (symbol.contains(needle))
                matching.append(symbol);
        // A group without a match is dropped together with its title, so an empty result means
        // that nothing matched at all.
        if (!matching.isEmpty())
            shown.append({category.title, matching});
    }
    return shown;
}

QString IconCatalogue::noMatchText(const QString &query)
{
    // The query goes in unescaped, so a label that shows this sentence has to be set to plain
    // text.
    return u"No icons match \""_s + query
           + u"\" \u2014 you can still type an exact symbol name in the field next to the picker."_s;
}
