// How smooth the Design tab stays while the user types into the inspector:
// the largest screen template rendered in edit mode beside the inspector
// of one of its texts, a letter typed every 40 ms for five seconds, against
// the same window idle. Prints the longest gap and the 99th percentile as
// ratios to a 16 ms frame, and exits non-zero when the longest gap while
// typing reaches a frame.
// Run it from the build folder: QT_QPA_PLATFORM=offscreen bench/vantle_inspector_typing_bench
#include "FrameGapProbe.h"
#include "config/AccountScope.h"
#include "design-screen/InspectorView.h"
#include "design-screen/SpecRenderer.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "images/ImageFileCache.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

namespace {

int nodeCount(const SpecNode &node)
{
    int count = 1;
    for (const SpecNode *child : node.children())
        count += nodeCount(*child);
    return count;
}

SpecNode *firstText(SpecNode &node)
{
    if (node.type().toLower() == u"text")
        return &node;
    for (SpecNode *child : node.children()) {
        if (SpecNode *text = firstText(*child))
            return text;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    useHome(home.path());
    QApplication app(argc, argv);

    // The template with the most nodes.
    AccountScope accountScope;
    ThemeStore theme(accountScope);
    UISpecStore store;
    const ScreenTemplate *largest = nullptr;
    int most = 0;
    for (const ScreenTemplate &screen : ScreenTemplate::all()) {
        std::unique_ptr<SpecNode> tree(SpecNode::fromJSON(screen.root));
        if (const int count = nodeCount(*tree); count > most) {
            most = count;
            largest = &screen;
        }
    }
    store.apply(QString::fromUtf8(QJsonDocument(largest->root).toJson()));
    store.setEditing(true);
    SpecNode *text = firstText(*store.root());
    store.setSelectedID(text->id());

    ImageFileCache images;
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    SpecState state;
    auto *canvas = new QScrollArea;
    canvas->setWidgetResizable(true);
    canvas->setWidget(new SpecRenderer(*store.root(), state, store, images));
    row->addWidget(canvas, 1);
    auto *inspector = new InspectorView(*text, store, theme, images);
    row->addWidget(inspector);
    window.resize(1100, 800);
    window.show();
    QLineEdit *field = nullptr;
    for (QLineEdit *edit : inspector->findChildren<QLineEdit *>()) {
        if (edit->accessibleName() == u"Text")
            field = edit;
    }
    field->setFocus();
    probe(1000);

    const std::vector<double> idle = probe(3000);
    QTimer typist;
    int typed = 0;
    QObject::connect(&typist, &QTimer::timeout, &typist, [&] {
        QTest::keyClick(field, char('a' + typed % 26));
        ++typed;
    });
    typist.start(40);
    const std::vector<double> typing = probe(5000);
    typist.stop();

    std::printf("template \"%s\" (%d nodes), %d letters typed\n", qPrintable(largest->name), most, typed);
    std::printf("frame gaps of the window's thread (1 ms probe), frame = %.0f ms\n", FrameMs);
    report("idle", idle);
    report("typing", typing);
    const double longest = typing.empty() ? 0 : *std::max_element(typing.begin(), typing.end());
    return longest < FrameMs ? 0 : 1;
}
