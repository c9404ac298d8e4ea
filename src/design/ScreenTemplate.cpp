/*
 * Supplies a fixed catalogue of starter screens, each with an id, display strings and a UI tree as
 * a JSON object, and finds one by the name a target gives. Data runs one way: the written table
 * holds each tree as JSON text, the builder turns the text into objects, and the public accessor
 * keeps the built list for the rest of the program. Lookups walk that same list, so whichever call
 * comes first pays for parsing all the trees. What is handed out is const and lives in static
 * storage, so callers share it and free nothing.
 */
#include "design/ScreenTemplate.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QtGlobal>

namespace {

// A template as written below: its tree is JSON text, parsed once.
struct WrittenTemplate
{
    // The key lookups compare with, after lowering the name they were given. It must be lower case
    // itself and carry no .json ending: an id written as navDrawer would never be found, since the
    // search arrives with navdrawer. Trees refer to ids too, in the screen value of their navigate
    // actions, so an id can't be renamed alone.
    QString id;
    // Display text, free to hold spaces, capitals and punctuation, because no lookup reads it.
    // "List / Feed" has the id list and "Restaurant Menu" the id foodmenu, so an id can't be
    // worked out from a name.
    QString name;
    // A dotted symbol name of the same form as the systemName values inside the trees. It is
    // carried through as plain text and the building step does not check it, so a misspelt name
    // gives no warning there.
    QString icon;
    // A summary kept by hand beside the tree it sums up. Nothing derives it from the JSON, so
    // taking the page dots out of onboarding, say, needs a matching change here. Entries are
    // filled by position and the first four fields are all QString, so swapping two of them still
    // compiles.
    QString blurb;
    // Points at a string literal, which lasts as long as the program, so the struct owns nothing
    // and copies of it may share the pointer. The literals are raw strings, in which C++ leaves
    // quotes and backslashes alone; an escape such as \n would reach the JSON parser as written
    // and be decoded there.
    const char *root;
};

// The twelve in the picker's order. The profile and drawer headers show
// one made-up person.
const QList<WrittenTemplate> &writtenTemplates()
{
    // Each tree is one JSON object, with a vstack at its root, or a scroll for detail and
    // foodmenu. Controls are tied together by key: the Create Account button in signup names terms
    // in its enabledWhen, which is the key of the toggle above it, so the two must change
    // together. The navigate actions lead to login or signup, both ids in this list; Skip in
    // onboarding and Log Out in profile go to login, for example.
    static const QList<WrittenTemplate> templates{
        {QStringLiteral("login"), QStringLiteral("Login"), QStringLiteral("person.crop.circle.badge.checkmark"),
         QStringLiteral("Logo, email + password, sign-in and sign-up links."),
         R"json(
{"type": "vstack", "spacing": 16, "align": "center", "children": [
    {"type": "spacer", "minLength": 40},
    {"type": "image", "systemName": "app.badge.checkmark", "size": 56, "color": "green"},
    {"type": "text", "text": "Welcome back", "font": "title", "weight": "bold", "align": "center"},
    {"type": "text", "text": "Sign in to continue", "font": "subheadline", "color": "gray", "align": "center"},
    {"type": "spacer", "minLength": 12},
    {"type": "textfield", "placeholder": "Email", "key": "email", "keyboard": "email", "fill": true},
    {"type": "textfield", "placeholder": "Password", "key": "password", "secure": true, "fill": true},
    {"type": "button", "label": "Sign In", "style": "filled", "color": "green", "fill": true, "action": {"type": "alert", "message": "Signing in…"}},
    {"type": "link", "label": "Forgot password?", "url": "https://"},
    {"type": "spacer", "minLength": 24},
    {"type": "hstack", "spacing": 6, "children": [
        {"type": "text", "text": "No account?", "font": "footnote", "color": "gray"},
        {"type": "button", "label": "Sign Up", "style": "plain", "color": "green", "action": {"type": "navigate", "screen": "signup"}}
    ]}
]}
)json"},
        {QStringLiteral("signup"), QStringLiteral("Sign Up"), QStringLiteral("person.crop.circle.badge.plus"),
         QStringLiteral("Name, email, password, terms toggle, create account."),
         R"json(
{"type": "vstack", "spacing": 16, "align": "center", "children": [
    {"type": "spacer", "minLength": 32},
    {"type": "text", "text": "Create account", "font": "title", "weight": "bold", "align": "center"},
    {"type": "text", "text": "A minute and you're in", "font": "subheadline", "color": "gray", "align": "center"},
    {"type": "spacer", "minLength": 8},
    {"type": "textfield", "placeholder": "Full name", "key": "name", "fill": true},
    {"type": "textfield", "placeholder": "Email", "key": "email", "keyboard": "email", "fill": true},
    {"type": "textfield", "placeholder": "Password", "key": "password", "secure": true, "fill": true},
    {"type": "toggle", "label": "I agree to the Terms", "key": "terms"},
    {"type": "button", "label": "Create Account", "style": "filled", "color": "green", "fill": true, "enabledWhen": "terms", "action": {"type": "alert", "message": "Creating account…"}},
    {"type": "spacer", "minLength": 16},
    {"type": "hstack", "spacing": 6, "children": [
        {"type": "text", "text": "Already have an account?", "font": "footnote", "color": "gray"},
        {"type": "button", "label": "Sign In", "style": "plain", "color": "green", "action": {"type": "navigate", "screen": "login"}}
    ]}
]}
)json"},
        {QStringLiteral("onboarding"), QStringLiteral("Onboarding"), QStringLiteral("sparkles.rectangle.stack"),
         QStringLiteral("Hero image, pitch, page dots, continue / skip."),
         R"json(
{"type": "vstack", "spacing": 18, "align": "center", "children": [
    {"type": "spacer", "minLength": 60},
    {"type": "image", "systemName": "wand.and.stars", "size": 72, "color": "purple"},
    {"type": "text", "text": "Do more with less", "font": "largetitle", "weight": "bold", "align": "center"},
    {"type": "text", "text": "A short pitch for this step of the onboarding goes here. Keep it to two lines.", "font": "subheadline", "color": "gray", "align": "center"},
    {"type": "spacer", "minLength": 30},
    {"type": "text", "text": "● ○ ○", "font": "caption", "color": "gray", "align": "center"},
    {"type": "button", "label": "Continue", "style": "filled", "color": "purple", "fill": true, "action": {"type": "alert", "message": "Next page"}},
    {"type": "button", "label": "Skip", "style": "plain", "color": "gray", "action": {"type": "navigate", "screen": "login"}}
]}
)json"},
        {QStringLiteral("list"), QStringLiteral("List / Feed"), QStringLiteral("list.bullet.rectangle"),
         QStringLiteral("Title, filter chips, scrolling cards with detail links."),
         R"json(
{"type": "vstack", "spacing": 14, "children": [
    {"type": "text", "text": "Inbox", "font": "largetitle", "weight": "bold"},
    {"type": "chips", "items": ["All", "Unread", "Flagged", "Archive"], "key": "filter", "color": "blue"},
    {"type": "scroll", "spacing": 10, "children": [
        {"type": "card", "children": [
            {"type": "hstack", "spacing": 12, "children": [
                {"type": "image", "systemName": "envelope.fill", "size": 22, "color": "blue"},
                {"type": "vstack", "spacing": 2, "children": [
                    {"type": "text", "text": "First item", "font": "headline"},
                    {"type": "text", "text": "One-line preview of the content", "font": "caption", "color": "gray"}
                ]},
                {"type": "spacer"},
                {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
            ]}
        ]},
        {"type": "card", "children": [
            {"type": "hstack", "spacing": 12, "children": [
                {"type": "image", "systemName": "envelope.open", "size": 22, "color": "gray"},
                {"type": "vstack", "spacing": 2, "children": [
                    {"type": "text", "text": "Second item", "font": "headline"},
                    {"type": "text", "text": "One-line preview of the content", "font": "caption", "color": "gray"}
                ]},
                {"type": "spacer"},
                {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
            ]}
        ]},
        {"type": "card", "children": [
            {"type": "hstack", "spacing": 12, "children": [
                {"type": "image", "systemName": "flag.fill", "size": 22, "color": "orange"},
                {"type": "vstack", "spacing": 2, "children": [
                    {"type": "text", "text": "Third item", "font": "headline"},
                    {"type": "text", "text": "One-line preview of the content", "font": "caption", "color": "gray"}
                ]},
                {"type": "spacer"},
                {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
            ]}
        ]}
    ]}
]}
)json"},
        {QStringLiteral("detail"), QStringLiteral("Detail"), QStringLiteral("doc.richtext"),
         QStringLiteral("Hero, title, badges, body copy, primary action."),
         R"json(
{"type": "scroll", "spacing": 14, "children": [
    {"type": "image", "systemName": "photo.fill", "size": 64, "color": "gray"},
    {"type": "text", "text": "Item title", "font": "title", "weight": "bold"},
    {"type": "hstack", "spacing": 8, "children": [
        {"type": "badge", "label": "Featured", "icon": "star.fill", "color": "yellow"},
        {"type": "badge", "label": "New", "icon": "sparkle", "color": "green"}
    ]},
    {"type": "text", "font": "body", "color": "gray", "text": "Longer description of the item goes here. Replace with real copy — a few sentences that explain what this is and why it matters."},
    {"type": "divider"},
    {"type": "text", "text": "Details", "font": "headline"},
    {"type": "list", "children": [
        {"type": "hstack", "children": [
            {"type": "text", "text": "Size", "color": "gray"},
            {"type": "spacer"},
            {"type": "text", "text": "Medium"}
        ]},
        {"type": "hstack", "children": [
            {"type": "text", "text": "Weight", "color": "gray"},
            {"type": "spacer"},
            {"type": "text", "text": "1.2 kg"}
        ]}
    ]},
    {"type": "button", "label": "Primary Action", "style": "filled", "color": "blue", "fill": true, "action": {"type": "alert", "message": "Action tapped"}}
]}
)json"},
        {QStringLiteral("settings"), QStringLiteral("Settings"), QStringLiteral("gearshape"),
         QStringLiteral("Grouped toggles and navigation rows."),
         R"json(
{"type": "vstack", "spacing": 14, "children": [
    {"type": "text", "text": "Settings", "font": "largetitle", "weight": "bold"},
    {"type": "text", "text": "GENERAL", "font": "caption", "color": "gray"},
    {"type": "card", "children": [
        {"type": "toggle", "label": "Notifications", "key": "notifs"},
        {"type": "divider"},
        {"type": "toggle", "label": "Dark mode", "key": "dark"}
    ]},
    {"type": "text", "text": "ACCOUNT", "font": "caption", "color": "gray"},
    {"type": "card", "children": [
        {"type": "hstack", "children": [
            {"type": "text", "text": "Profile"},
            {"type": "spacer"},
            {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "children": [
            {"type": "text", "text": "Privacy"},
            {"type": "spacer"},
            {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "children": [
            {"type": "text", "text": "About"},
            {"type": "spacer"},
            {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
        ]}
    ]}
]}
)json"},
        {QStringLiteral("profile"), QStringLiteral("Profile"), QStringLiteral("person.text.rectangle"),
         QStringLiteral("Avatar, stats row, menu, log out."),
         R"json(
{"type": "vstack", "spacing": 16, "children": [
    {"type": "hstack", "spacing": 14, "children": [
        {"type": "image", "systemName": "person.crop.circle.fill", "size": 56, "color": "blue"},
        {"type": "vstack", "spacing": 2, "children": [
            {"type": "text", "text": "Jordan Sample", "font": "title3", "weight": "bold"},
            {"type": "text", "text": "jordan.sample@example.com", "font": "caption", "color": "gray"}
        ]}
    ]},
    {"type": "hstack", "spacing": 10, "children": [
        {"type": "card", "align": "center", "children": [
            {"type": "text", "text": "128", "font": "title2", "weight": "bold", "align": "center"},
            {"type": "text", "text": "Posts", "font": "caption", "color": "gray", "align": "center"}
        ]},
        {"type": "card", "align": "center", "children": [
            {"type": "text", "text": "1.2k", "font": "title2", "weight": "bold", "align": "center"},
            {"type": "text", "text": "Followers", "font": "caption", "color": "gray", "align": "center"}
        ]},
        {"type": "card", "align": "center", "children": [
            {"type": "text", "text": "340", "font": "title2", "weight": "bold", "align": "center"},
            {"type": "text", "text": "Following", "font": "caption", "color": "gray", "align": "center"}
        ]}
    ]},
    {"type": "card", "children": [
        {"type": "hstack", "children": [
            {"type": "image", "systemName": "bookmark", "size": 16, "color": "blue"},
            {"type": "text", "text": "Saved"},
            {"type": "spacer"},
            {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "children": [
            {"type": "image", "systemName": "gearshape", "size": 16, "color": "gray"},
            {"type": "text", "text": "Settings"},
            {"type": "spacer"},
            {"type": "image", "systemName": "chevron.right", "size": 13, "color": "gray"}
        ]}
    ]},
    {"type": "button", "label": "Log Out", "style": "bordered", "color": "red", "fill": true, "action": {"type": "navigate", "screen": "login"}}
]}
)json"},
        {QStringLiteral("dashboard"), QStringLiteral("Dashboard"), QStringLiteral("chart.bar.xaxis"),
         QStringLiteral("Stat cards, chart, recent activity, tab bar."),
         R"json(
{"type": "vstack", "spacing": 14, "children": [
    {"type": "text", "text": "Dashboard", "font": "largetitle", "weight": "bold"},
    {"type": "hstack", "spacing": 10, "children": [
        {"type": "card", "children": [
            {"type": "text", "text": "Revenue", "font": "caption", "color": "gray"},
            {"type": "text", "text": "$4,820", "font": "title2", "weight": "bold"},
            {"type": "badge", "label": "+12%", "icon": "arrow.up.right", "color": "green"}
        ]},
        {"type": "card", "children": [
            {"type": "text", "text": "Users", "font": "caption", "color": "gray"},
            {"type": "text", "text": "1,932", "font": "title2", "weight": "bold"},
            {"type": "badge", "label": "+4%", "icon": "arrow.up.right", "color": "green"}
        ]}
    ]},
    {"type": "card", "children": [
        {"type": "text", "text": "This week", "font": "headline"},
        {"type": "chart", "kind": "bar", "color": "green", "values": [12, 18, 9, 22, 17, 25, 20], "labels": ["M", "T", "W", "T", "F", "S", "S"], "height": 140}
    ]},
    {"type": "text", "text": "Recent", "font": "headline"},
    {"type": "list", "children": [
        {"type": "hstack", "children": [
            {"type": "text", "text": "New signup"},
            {"type": "spacer"},
            {"type": "text", "text": "2m ago", "font": "caption", "color": "gray"}
        ]},
        {"type": "hstack", "children": [
            {"type": "text", "text": "Payment received"},
            {"type": "spacer"},
            {"type": "text", "text": "1h ago", "font": "caption", "color": "gray"}
        ]}
    ]},
    {"type": "spacer"},
    {"type": "tabbar", "key": "tab", "color": "green", "items": [{"label": "Home", "icon": "house.fill"}, {"label": "Stats", "icon": "chart.bar"}, {"label": "Profile", "icon": "person"}]}
]}
)json"},
        {QStringLiteral("navdrawer"), QStringLiteral("Nav Drawer"), QStringLiteral("list.bullet"),
         QStringLiteral("Profile header + tappable app-section menu items."),
         R"json(
{"type": "vstack", "spacing": 0, "children": [
    {"type": "hstack", "spacing": 12, "children": [
        {"type": "image", "systemName": "person.crop.circle.fill", "size": 48, "color": "blue"},
        {"type": "vstack", "spacing": 2, "children": [
            {"type": "text", "text": "Jordan Sample", "font": "headline"},
            {"type": "text", "text": "jordan.sample@example.com", "font": "caption", "color": "gray"}
        ]}
    ]},
    {"type": "spacer", "minLength": 20},
    {"type": "list", "children": [
        {"type": "hstack", "spacing": 12, "children": [
            {"type": "image", "systemName": "house.fill", "size": 18, "color": "green"},
            {"type": "text", "text": "Home", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "hstack", "spacing": 12, "children": [
            {"type": "image", "systemName": "bell.fill", "size": 18, "color": "green"},
            {"type": "text", "text": "Notifications", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "hstack", "spacing": 12, "children": [
            {"type": "image", "systemName": "bookmark.fill", "size": 18, "color": "green"},
            {"type": "text", "text": "Saved", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "hstack", "spacing": 12, "children": [
            {"type": "image", "systemName": "gearshape.fill", "size": 18, "color": "green"},
            {"type": "text", "text": "Settings", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "hstack", "spacing": 12, "children": [
            {"type": "image", "systemName": "questionmark.circle.fill", "size": 18, "color": "green"},
            {"type": "text", "text": "Help & Support", "font": "body"},
            {"type": "spacer"}
        ]}
    ]},
    {"type": "spacer"},
    {"type": "divider"},
    {"type": "button", "label": "Log Out", "style": "plain", "color": "red", "action": {"type": "navigate", "screen": "login"}}
]}
)json"},
        {QStringLiteral("foodmenu"), QStringLiteral("Restaurant Menu"), QStringLiteral("fork.knife"),
         QStringLiteral("Categorized food menu — name, description, price per row."),
         R"json(
{"type": "scroll", "spacing": 16, "children": [
    {"type": "text", "text": "Menu", "font": "largetitle", "weight": "bold"},
    {"type": "chips", "items": ["Starters", "Mains", "Desserts", "Drinks"], "key": "category", "color": "orange"},
    {"type": "text", "text": "STARTERS", "font": "caption", "color": "gray"},
    {"type": "card", "children": [
        {"type": "hstack", "children": [
            {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                {"type": "text", "text": "Bruschetta", "font": "headline"},
                {"type": "text", "text": "Grilled bread, tomato, basil, olive oil", "font": "caption", "color": "gray"}
            ]},
            {"type": "spacer"},
            {"type": "text", "text": "$8.50", "font": "headline", "color": "orange"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "children": [
            {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                {"type": "text", "text": "Soup of the Day", "font": "headline"},
                {"type": "text", "text": "Ask your server for today's selection", "font": "caption", "color": "gray"}
            ]},
            {"type": "spacer"},
            {"type": "text", "text": "$6.00", "font": "headline", "color": "orange"}
        ]}
    ]},
    {"type": "text", "text": "MAINS", "font": "caption", "color": "gray"},
    {"type": "card", "children": [
        {"type": "hstack", "children": [
            {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                {"type": "text", "text": "Grilled Salmon", "font": "headline"},
                {"type": "text", "text": "Seasonal vegetables, lemon butter sauce", "font": "caption", "color": "gray"}
            ]},
            {"type": "spacer"},
            {"type": "text", "text": "$22.00", "font": "headline", "color": "orange"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "children": [
            {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                {"type": "text", "text": "Margherita Pizza", "font": "headline"},
                {"type": "text", "text": "San Marzano tomato, mozzarella, basil", "font": "caption", "color": "gray"}
            ]},
            {"type": "spacer"},
            {"type": "text", "text": "$16.00", "font": "headline", "color": "orange"}
        ]}
    ]},
    {"type": "text", "text": "DRINKS", "font": "caption", "color": "gray"},
    {"type": "card", "children": [
        {"type": "hstack", "children": [
            {"type": "text", "text": "Iced Tea", "font": "headline"},
            {"type": "spacer"},
            {"type": "text", "text": "$3.50", "font": "headline", "color": "orange"}
        ]}
    ]}
]}
)json"},
        {QStringLiteral("actionmenu"), QStringLiteral("Action Menu"), QStringLiteral("ellipsis.circle"),
         QStringLiteral("Vertical list of tappable actions — icon + label rows."),
         R"json(
{"type": "vstack", "spacing": 4, "children": [
    {"type": "text", "text": "Options", "font": "title2", "weight": "bold"},
    {"type": "spacer", "minLength": 8},
    {"type": "card", "padding": 6, "children": [
        {"type": "hstack", "spacing": 14, "pad": 8, "children": [
            {"type": "image", "systemName": "square.and.arrow.up", "size": 18, "color": "blue"},
            {"type": "text", "text": "Share", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "spacing": 14, "pad": 8, "children": [
            {"type": "image", "systemName": "pencil", "size": 18, "color": "blue"},
            {"type": "text", "text": "Edit", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "spacing": 14, "pad": 8, "children": [
            {"type": "image", "systemName": "doc.on.doc", "size": 18, "color": "blue"},
            {"type": "text", "text": "Duplicate", "font": "body"},
            {"type": "spacer"}
        ]},
        {"type": "divider"},
        {"type": "hstack", "spacing": 14, "pad": 8, "children": [
            {"type": "image", "systemName": "trash", "size": 18, "color": "red"},
            {"type": "text", "text": "Delete", "font": "body", "color": "red"},
            {"type": "spacer"}
        ]}
    ]},
    {"type": "spacer"},
    {"type": "button", "label": "Cancel", "style": "bordered", "color": "gray", "fill": true, "action": {"type": "alert", "message": "Cancelled"}}
]}
)json"},
        {QStringLiteral("editablelist"), QStringLiteral("Editable List"),
         QStringLiteral("list.bullet.rectangle.portrait"),
         QStringLiteral("Filter chips + rows with per-item edit/delete icon buttons."),
         R"json(
{"type": "vstack", "spacing": 14, "children": [
    {"type": "hstack", "children": [
        {"type": "text", "text": "My Habits", "font": "largetitle", "weight": "bold"},
        {"type": "spacer"},
        {"type": "button", "label": "+", "style": "plain", "color": "green", "action": {"type": "alert", "message": "Add new item"}}
    ]},
    {"type": "chips", "items": ["All", "Chanting", "Reading", "Hearing"], "key": "category", "color": "green"},
    {"type": "scroll", "spacing": 10, "children": [
        {"type": "card", "children": [
            {"type": "hstack", "spacing": 12, "children": [
                {"type": "image", "systemName": "book.fill", "size": 20, "color": "gray"},
                {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                    {"type": "text", "text": "Reading Scripture", "font": "headline"},
                    {"type": "text", "text": "Reading · 30 min · 20 pts · 07:30", "font": "caption", "color": "gray"}
                ]},
                {"type": "spacer"},
                {"type": "image", "systemName": "pencil", "size": 15, "color": "gray"},
                {"type": "image", "systemName": "trash", "size": 15, "color": "red"}
            ]}
        ]},
        {"type": "card", "children": [
            {"type": "hstack", "spacing": 12, "children": [
                {"type": "image", "systemName": "sun.max.fill", "size": 20, "color": "orange"},
                {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                    {"type": "text", "text": "Meditation", "font": "headline"},
                    {"type": "text", "text": "Meditation · 20 min · 15 pts · 06:30", "font": "caption", "color": "gray"}
                ]},
                {"type": "spacer"},
                {"type": "image", "systemName": "pencil", "size": 15, "color": "gray"},
                {"type": "image", "systemName": "trash", "size": 15, "color": "red"}
            ]}
        ]},
        {"type": "card", "children": [
            {"type": "hstack", "spacing": 12, "children": [
                {"type": "image", "systemName": "waveform.path.ecg", "size": 20, "color": "green"},
                {"type": "vstack", "spacing": 2, "align": "leading", "children": [
                    {"type": "text", "text": "Exercise", "font": "headline"},
                    {"type": "text", "text": "Exercise · 30 min · 15 pts · 17:30", "font": "caption", "color": "gray"}
                ]},
                {"type": "spacer"},
                {"type": "image", "systemName": "pencil", "size": 15, "color": "gray"},
                {"type": "image", "systemName": "trash", "size": 15, "color": "red"}
            ]}
        ]}
    ]}
]}
)json"},

    };
    // The reference stays good after the return because the list is static. It is also const, so
    // looping over it neither copies nor detaches it. Nothing sorts the entries later, so a new
    // template has to be written at the place where it should appear.
    return templates;
}

// A tree that does not parse leaves its template out rather than giving an
// empty screen; the catalogue's tests then miss it.
QList<ScreenTemplate> buildCatalogue()
{
    // Grows in table order, one entry for each tree that passes, with no check for repeated ids.
    // If two entries shared an id, both would be listed but a lookup would stop at the first.
    QList<ScreenTemplate> catalogue;
    for (const WrittenTemplate &written : writtenTemplates()) {
        // Declared inside the loop so that each entry has a result of its own. The parser fills it
        // in on success as well as on failure, which is why it can be read below without being set
        // first.
        QJsonParseError error;
        // The parser takes UTF-8, and the trees hold characters outside ASCII, such as the
        // ellipsis in "Signing in…" and the page dots in onboarding, so these literals must stay
        // UTF-8 in the source and in the compiled program. QByteArray measures the text up to its
        // terminating zero. The line break after each opening delimiter is plain whitespace to
        // JSON and needs no trimming.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray(written.root), &error);
        // Two tests, because valid JSON need not be an object. A tree with a missing comma fails
        // the first; one written as a top-level array parses without error and is caught by the
        // second. The call to object() below relies on this, since for anything but an object it
        // returns an empty one.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            // The id tells which entry failed, as the parser's error knows nothing of the table.
            // qPrintable gives a pointer into a temporary that lasts until the end of the full
            // expression, so it can be passed as an argument here but not stored in a variable
            // first.
            qWarning("Screen template %s does not parse: %s", qPrintable(written.id), qPrintable(error.errorString()));
            // The other entries are still built, and later ones move up to fill the gap. If
            // onboarding failed, the result would hold eleven entries and list would sit at index
            // 2 instead of 3, so a template should be found by its id and not by a fixed position.
            continue;
        }
        // The values go in by position, so their order has to match the one ScreenTemplate takes
        // them in; four are strings, and the compiler can't tell those apart. The object shares
        // its data with the document by reference count, so it stays whole when the document goes
        // out of scope at the end of the turn.
        catalogue.append({written.id, written.name, written.icon, written.blurb, document.object()});
    }
    // Becomes the static list in ScreenTemplate::all, the one caller, so the warning for a broken
    // tree appears once in a run and not at each lookup.
    return catalogue;
}

} // namespace

// Returns the same list object each time. Because it is const, it can't grow or detach, and its
// elements keep their addresses, which the pointers given out by forTarget depend on.
const QList<ScreenTemplate> &ScreenTemplate::all()
{
    // A function-local static is initialised exactly once, even by threads
    // arriving together.
    static const QList<ScreenTemplate> catalogue = buildCatalogue();
    // There is no error result: a template that failed to parse is just absent, and if all of them
    // failed the caller would get an empty list.
    return catalogue;
}

// Accepts a screen name with or without the .json ending and in any letter case: Login.json, login
// and LOGIN all lead to the id login. The pointer refers to an entry of the shared catalogue, so
// the caller must not delete it, and it holds until static objects are destroyed at exit. Null is
// an ordinary answer, meaning that no template fits, and has to be checked for before use.
const ScreenTemplate *ScreenTemplate::forTarget(const QString &target)
{
    // A copy to edit, because chop works in place and the caller's string is const. Implicit
    // sharing puts off the real copying until the text changes.
    QString name = target;
    // Takes off the five characters of the ending, and just once: login.json.json would be left as
    // login.json and match nothing. Folders stay, so screens/login.json becomes screens/login and
    // finds no template. The ending is compared as written, ahead of the lowering, so it is
    // expected in lower case.
    if (name.endsWith(QStringLiteral(".json")))
        name.chop(5);
    // Folds the name to the case the ids use. QString::toLower does not depend on the user's
    // locale, so SIGNUP gives signup under Turkish settings too. Nothing but case is changed: the
    // display name "Sign Up" becomes "sign up", with its space, and does not match signup.
    name = name.toLower();
    // Has to loop by reference, since the address of the loop variable is returned; by value it
    // would point at a local copy that is gone when the function ends. A linear search is enough
    // for at most twelve entries.
    for (const ScreenTemplate &candidate : all()) {
        // Compares whole strings, so log does not find login. Traced for SignUp.json: the ending
        // goes, leaving SignUp, lowering gives signup, and the table's second entry matches.
        if (candidate.id == name)
            return &candidate;
    }
    // Reached for a name the table does not have, such as home, and also for one whose template
    // was left out because its tree did not parse; the caller can't tell the two apart.
    return nullptr;
}
