// Every word of the window where it can be read whole, in both languages:
// each label, status panel and button holds its text in its own room and
// clear of its neighbours and of the window's edge, nothing is shown cut
// short, a dialog is wide enough for its title, and in English the menus,
// buttons and titles are capitalised as the desktop's own are.
#include "QtTestMain.h"
#include "LanguageFixture.h"
#include "PrivateConfig.h"
#include "ui/AboutBox.h"
#include "ui/AddressDialog.h"
#include "ui/ChatPanel.h"
#include "ui/InviteDialog.h"
#include "ui/Language.h"
#include "ui/MainWindow.h"
#include "ui/MenuBarStyle.h"
#include "ui/NameDialog.h"
#include "ui/RelayDialog.h"

#include "link/Outbox.h"
#include "table/GameTable.h"
#include "sound/SoundPlayer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStyle>
#include <QtTest>

#include <functional>
#include <memory>

using vexmoor::ui::Language;

namespace {

// A text nearer to the window's edge than this touches it.
constexpr int kEdgeGap = 2;
// What a title bar holds beside the title: the window's icon and its
// buttons, each about as wide as the bar is high, with their gaps. A
// window of one size has only the close button.
constexpr int kTitleBarSlot = 24;
// A window manager names the computer a window comes from when it is not
// its own, as in " (on keuken-pc)"; a title leaves room for that.
const QString kTitleHostSuffix = QStringLiteral(" (on keuken-pc)");
// Where the words between capitals are not capitalised in a title: articles,
// conjunctions and prepositions of fewer than five letters.
const QStringList kTitleSmallWords = {
    QStringLiteral("a"),  QStringLiteral("an"),   QStringLiteral("the"), QStringLiteral("and"),
    QStringLiteral("or"), QStringLiteral("but"),  QStringLiteral("nor"), QStringLiteral("at"),
    QStringLiteral("by"), QStringLiteral("for"),  QStringLiteral("from"), QStringLiteral("in"),
    QStringLiteral("of"), QStringLiteral("on"),   QStringLiteral("to"),  QStringLiteral("via"),
    QStringLiteral("with"), QStringLiteral("into"), QStringLiteral("onto"), QStringLiteral("over"),
};

using vexmoor::ui::test::NoDiscovery;
using vexmoor::ui::test::speak;

// The program's window with everything it needs, in the language asked.
struct Scene {
    explicit Scene(Language language)
    {
        speak(language);
        window = std::make_unique<vexmoor::ui::MainWindow>(outbox, sounds,
                                                           vexmoor::ui::test::privateConfig(dir));
        window->start();
    }
    ~Scene()
    {
        window.reset();
        speak(Language::Dutch);
    }

    QTemporaryDir dir;
    NoDiscovery lan;  // outlives the window and its address dialog
    vexmoor::link::Outbox outbox;
    vexmoor::sound::SoundPlayer sounds{vexmoor::sound::makePulseSoundOutput()};
    std::unique_ptr<vexmoor::ui::MainWindow> window;
};

vexmoor::wan::ReachView reach(vexmoor::wan::Reachability state, bool withIpv6 = false)
{
    vexmoor::wan::ReachView view;
    view.state = state;
    view.publicAddress = "203.0.113.7";
    view.gamePort = 1200;
    if (withIpv6)
        view.ipv6Address = "2001:db8::7";
    return view;
}

// What a row shows: a window or dialog, built as the window builds it and
// brought to the state the row names. It belongs to the scene's window.
using Opener = std::function<QWidget*(Scene&)>;

QWidget* mainWindowShowing(Scene& scene, vexmoor::game::Status status, const vexmoor::wan::ReachView& view,
                           bool internetOn)
{
    scene.window->showStatus(status, "203.0.113.7");
    scene.window->showReach(view, internetOn);
    return scene.window.get();
}

// Every window the program shows and the states whose words differ most;
// a new dialog is one more line here.
std::vector<std::pair<QString, Opener>> openers()
{
    using vexmoor::game::Status;
    using vexmoor::wan::Reachability;
    std::vector<std::pair<QString, Opener>> rows = {
        {QStringLiteral("main window"), [](Scene& s) { return s.window.get(); }},
        {QStringLiteral("chat panel"),
         [](Scene& s) {
             s.window->onOpenChat();
             return s.window.get();
         }},
        {QStringLiteral("chat panel, answers cannot arrive"),
         [](Scene& s) {
             s.window->onOpenChat();
             s.window->chatPanel()->open(QStringLiteral("10.0.0.2"), QStringLiteral("Address already in use"));
             return s.window.get();
         }},
        {QStringLiteral("name dialog"),
         [](Scene& s) { return new vexmoor::ui::NameDialog(QStringLiteral("alice"), 63, s.window.get()); }},
        {QStringLiteral("address dialog"),
         [](Scene& s) {
             return new vexmoor::ui::AddressDialog(s.lan, QStringLiteral("10.0.0.2"), s.window.get());
         }},
        {QStringLiteral("invite dialog"),
         [](Scene& s) {
             auto* dialog = new vexmoor::ui::InviteDialog(s.window.get());
             dialog->showCode(QStringLiteral("ABCD-EFGH-JKMN"));
             return dialog;
         }},
        {QStringLiteral("relay dialog, a fault typed and the environment winning"),
         [](Scene& s) {
             return new vexmoor::ui::RelayDialog(
                 QStringLiteral("relay.example.org:99999"), QStringLiteral("relay.example.org:4001"),
                 &vexmoor::table::GameTable::relayFault, s.window.get());
         }},
        {QStringLiteral("about box"), [](Scene& s) { return new vexmoor::ui::AboutBox(s.window.get()); }},
    };
    const std::pair<const char*, Reachability> states[] = {
        {"searching", Reachability::Searching},       {"reachable", Reachability::Reachable},
        {"second router", Reachability::BehindAnotherNat}, {"no router", Reachability::NoRouter},
        {"router refuses", Reachability::Refused},
    };
    rows.emplace_back(QStringLiteral("status bar, internet off"), [](Scene& s) {
        return mainWindowShowing(s, Status::Listening, reach(Reachability::Off), false);
    });
    for (const auto& [name, state] : states) {
        rows.emplace_back(QStringLiteral("status bar, internet ") + QLatin1String(name), [state = state](Scene& s) {
            return mainWindowShowing(s, Status::Listening, reach(state), true);
        });
    }
    rows.emplace_back(QStringLiteral("status bar, internet reachable twice"), [](Scene& s) {
        return mainWindowShowing(s, Status::Listening, reach(Reachability::Reachable, true), true);
    });
    rows.emplace_back(QStringLiteral("status bar, connected"), [](Scene& s) {
        return mainWindowShowing(s, Status::ConnectedTo, reach(Reachability::Off), false);
    });
    rows.emplace_back(QStringLiteral("status bar, not listening, chat lines unread"), [](Scene& s) {
        const vexmoor::game::Board board;
        const vexmoor::game::MatchState match;
        vexmoor::table::TableState state{board, match};
        state.listening = true;  // the mark stays while the server is stopped
        state.chatUnread = true;
        s.window->showTable(state);
        return mainWindowShowing(s, Status::Listening, reach(Reachability::Reachable), true);
    });
    return rows;
}

// A text as it stands in its widget, in the top window's coordinates.
struct Shown {
    QString text;
    QRect rect;       // where the glyphs are
    QWidget* widget;
};

QString describe(const Shown& shown)
{
    const QString name = shown.widget->objectName();
    return QStringLiteral("\"%1\" (%2 at %3,%4, %5 wide)")
        .arg(shown.text, name.isEmpty() ? QString::fromLatin1(shown.widget->metaObject()->className()) : name)
        .arg(shown.rect.x())
        .arg(shown.rect.y())
        .arg(shown.rect.width());
}

// The part of `widget` that is not clipped by its parents, in `top`'s
// coordinates.
QRect visibleRect(QWidget* widget, QWidget* top)
{
    QRect visible(widget->mapTo(top, QPoint(0, 0)), widget->size());
    for (QWidget* parent = widget->parentWidget(); parent && parent != top; parent = parent->parentWidget())
        visible &= QRect(parent->mapTo(top, QPoint(0, 0)), parent->size());
    return visible & top->rect();
}

// What `top` must hold: each problem found, in words.
class Inspection {
public:
    explicit Inspection(QWidget* top) : top_(top) {}

    void inspect()
    {
        for (QWidget* widget : top_->findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(top_))
                continue;
            if (auto* label = qobject_cast<QLabel*>(widget))
                inspectLabel(label);
            else if (auto* button = qobject_cast<QAbstractButton*>(widget))
                inspectButton(button);
        }
        inspectNeighbours();
        inspectTitle();
        if (auto* bar = top_->findChild<QMenuBar*>())
            inspectMenuBar(bar);
    }

    QStringList problems;
    QList<Shown> shown;

private:
    void place(QWidget* widget, const QString& text, const QSize& needed, const QRect& room,
               Qt::Alignment alignment)
    {
        const QRect glyphs = QStyle::alignedRect(widget->layoutDirection(), alignment, needed, room);
        Shown item{text, QRect(widget->mapTo(top_, glyphs.topLeft()), glyphs.size()), widget};
        shown << item;
        if (needed.width() > room.width() || needed.height() > room.height())
            problems << QStringLiteral("%1 needs %2×%3 but has %4×%5")
                            .arg(describe(item))
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height());
        const QRect visible = visibleRect(widget, top_);
        if (item.rect.left() < visible.left() || item.rect.right() > visible.right())
            problems << describe(item) + QStringLiteral(" is cut off by what holds it");
        if (item.rect.left() < kEdgeGap || item.rect.right() > top_->width() - 1 - kEdgeGap)
            problems << describe(item) + QStringLiteral(" touches the window's edge");
        if (text.contains(QChar(0x2026)))
            problems << describe(item) + QStringLiteral(" is shown cut short");
    }

    void inspectLabel(QLabel* label)
    {
        const QString text = label->text();
        if (text.isEmpty() || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            return;
        const QFontMetrics metrics(label->font());
        const int margin = label->margin();
        const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
        const int flags = label->buddy() ? Qt::TextShowMnemonic : 0;
        QSize needed;
        if (label->wordWrap()) {
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(word) > room.width())
                    problems << QStringLiteral("\"%1\" in \"%2\" is wider than its label").arg(word, text);
            }
            needed = metrics.boundingRect(QRect(0, 0, room.width(), 10000), flags | Qt::TextWordWrap, text).size();
            needed.setWidth(qMin(needed.width(), room.width()));
        } else {
            needed = metrics.size(flags, text);
        }
        place(label, text, needed, room, label->alignment());
    }

    void inspectButton(QAbstractButton* button)
    {
        const QString text = button->text();
        if (text.isEmpty())
            return;
        // The text stands inside the frame and the style's margin.
        const QStyle* style = button->style();
        const int inset = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) / 2
                          + style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        const QRect room = button->rect().adjusted(inset, 0, -inset, 0);
        const QSize needed = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, text);
        place(button, text, needed, room, Qt::AlignCenter);
    }

    // Two texts side by side neither overlap nor touch: a pixel at least
    // stands between them (the counters' fixed places leave the Dutch two).
    void inspectNeighbours()
    {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                const Shown& a = shown[i];
                const Shown& b = shown[j];
                if (a.rect.adjusted(-1, 0, 1, 0).intersects(b.rect))
                    problems << describe(a) + QStringLiteral(" runs into ") + describe(b);
            }
        }
    }

    void inspectTitle()
    {
        QFont font = QApplication::font();
        font.setBold(true);
        const int buttons = top_->minimumSize() == top_->maximumSize() ? 1 : 3;
        const int needed = QFontMetrics(font).horizontalAdvance(top_->windowTitle() + kTitleHostSuffix)
                           + (1 + buttons) * kTitleBarSlot;
        if (needed > top_->width())
            problems << QStringLiteral("the title \"%1\" needs %2 but the window is %3 wide")
                            .arg(top_->windowTitle())
                            .arg(needed)
                            .arg(top_->width());
    }

    // Every menu's title stands in the bar, none folded away behind it. (A
    // menu itself grows to its widest item.)
    void inspectMenuBar(QMenuBar* bar)
    {
        for (QAction* menu : bar->actions()) {
            if (!bar->rect().contains(bar->actionGeometry(menu)))
                problems << QStringLiteral("the menu \"%1\" is not in the menu bar").arg(menu->text());
        }
    }

    QWidget* top_;
};

// The words of a title-cased text, without access keys and dots.
QStringList titleWords(QString text)
{
    text.remove(QLatin1Char('&')).remove(QStringLiteral("..."));
    return text.split(QRegularExpression(QStringLiteral("[\\s/]+")), Qt::SkipEmptyParts);
}

// Where `text`, which is title-cased, is not: first and last word and
// every word but the small ones begin with a capital, and the small ones
// do not.
QString titleCaseProblem(const QString& text)
{
    const QStringList words = titleWords(text);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        const bool small = i > 0 && i < words.size() - 1 && kTitleSmallWords.contains(word.toLower());
        if (word.front().isLetter() && word.front().isUpper() == small)
            return QStringLiteral("\"%1\" (%2)").arg(text, word);
    }
    return {};
}

}  // namespace

class WordsFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyTextFits_data();
    void everyTextFits();
    void countersKeepTheirPlaces_data();
    void countersKeepTheirPlaces();
    void englishCommandsInTitleCase();
};

void WordsFitTest::initTestCase()
{
    // As the program's own start sets it.
    QApplication::setStyle(new vexmoor::ui::MenuBarStyle);
}

void WordsFitTest::everyTextFits_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<int>("opener");
    const auto rows = openers();
    const std::pair<Language, const char*> languages[] = {{Language::English, "English"}, {Language::Dutch, "Dutch"}};
    for (const auto& [language, name] : languages) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            QTest::addRow("%s, %s", name, qPrintable(rows[i].first)) << language << int(i);
    }
}

void WordsFitTest::everyTextFits()
{
    QFETCH(Language, language);
    QFETCH(int, opener);
    Scene scene(language);
    scene.window->show();
    QWidget* top = openers()[std::size_t(opener)].second(scene);
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top));
    Inspection inspection(top);
    inspection.inspect();
    QVERIFY(!inspection.shown.isEmpty());
    QVERIFY2(inspection.problems.isEmpty(), qPrintable(inspection.problems.join(QStringLiteral("\n"))));
}

// The checks above see what is there to see; here the texts that must be
// there: each counter's label and its count, side by side on one line.
void WordsFitTest::countersKeepTheirPlaces_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::English;
    QTest::newRow("Dutch") << Language::Dutch;
}

void WordsFitTest::countersKeepTheirPlaces()
{
    QFETCH(Language, language);
    Scene scene(language);
    scene.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(scene.window.get()));
    const std::pair<const char*, QPoint> places[] = {
        {"wonLabel", {38, 6}},  {"wonCount", {148, 6}},  {"lostLabel", {182, 6}},
        {"lostCount", {270, 6}}, {"drawnLabel", {305, 6}}, {"drawnCount", {366, 6}},
    };
    for (const auto& [name, place] : places) {
        auto* label = scene.window->findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(label && label->isVisible(), name);
        QCOMPARE(label->pos(), place);
    }
}

// Menus, their items, buttons and window titles in English are capitalised
// as KDE's and Qt's own are: every word but articles, conjunctions and short
// prepositions begins with a capital.
void WordsFitTest::englishCommandsInTitleCase()
{
    Scene scene(Language::English);
    QStringList texts;
    for (QAction* action : scene.window->findChildren<QAction*>()) {
        if (!action->isSeparator())
            texts << action->text();
    }
    for (const auto& [name, open] : openers()) {
        QWidget* top = open(scene);
        texts << top->windowTitle();
        for (QAbstractButton* button : top->findChildren<QAbstractButton*>())
            texts << button->text();
    }
    QStringList problems;
    for (const QString& text : texts) {
        if (const QString problem = titleCaseProblem(text); !problem.isEmpty() && !problems.contains(problem))
            problems << problem;
    }
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("not in title case: ") + problems.join(QStringLiteral("; "))));
}

VEXMOOR_TEST(tst_words_fit, WordsFitTest)
#include "tst_words_fit.moc"
