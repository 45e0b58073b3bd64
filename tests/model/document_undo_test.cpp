/*
 * Runs a document through edits, undo, redo and paste, and judges the outcome mostly by comparing
 * the saved XML of the current page before and after. The fixture supplies one document with a
 * clipboard held in the test. Many tests add shapes first and then clear the undo stack, because
 * adding a shape is itself recorded and would upset the counts. The later tests cover copied text:
 * where pasted shapes land, which texts are refused, and what happens to the container streams
 * that shapes refer to.
 */
#include "base/base64.h"
#include "model/document.h"
#include "model/shape_snapshot.h"
#include "model/xml.h"
#include "support/shape_test_host.h"

#include <gtest/gtest.h>

namespace vellora {
namespace {

class DocumentUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Selection text names its shape class, here TestRectShape, so the class has to be known
        // before a test pastes.
        test::registerTestShapes();
        doc.setClipboard(&clipboard);
    }

    // Bounds and name are set before the shape joins the document, so one call leaves a single
    // step to undo. The document takes ownership; the returned reference is taken before the move
    // and holds only while the shape exists.
    test::RectTestShape &add(float left, float top, const std::string &name = {})
    {
        auto s = std::make_unique<test::RectTestShape>();
        s->setBounds(left, top, 20, 10);
        s->setName(name);
        auto &ref = *s;
        doc.addShape(std::move(s));
        return ref;
    }

    // Comparing this text checks whatever the page saves, including shape order, without naming
    // properties one by one.
    std::string pageXml()
    {
        XmlDocument x = XmlDocument::withRoot("Page");
        XmlElement root = x.root();
        doc.currentPage()->saveToXml(root);
        return x.save(XmlLayout::Readable);
    }

    void selectAll()
    {
        for (int i = 0; i < doc.shapeCount(); ++i)
            doc.shape(i)->select(true);
    }

    Document doc;
    // SetUp gives the document a pointer to this object, which lets a test read the copied text
    // directly.
    MemoryClipboard clipboard;
};

TEST_F(DocumentUndo, PropertyChangesUndoAndRedoToIdenticalPageXml)
{
    test::RectTestShape &a = add(10, 10, "a");
    doc.undoStack().clear();
    const std::string before = pageXml();
    a.setDocLeft(25);
    a.setDocWidth(44);
    a.setMasterAlpha(128);
    const std::string after = pageXml();
    // Three different properties were changed, so nothing merges and each setter is one step.
    EXPECT_EQ(doc.undoStack().undoCount(), 3);
    for (int i = 0; i < 3; ++i)
        doc.undo();
    EXPECT_EQ(pageXml(), before);
    EXPECT_EQ(doc.undoStack().redoCount(), 3);
    for (int i = 0; i < 3; ++i)
        doc.redo();
    EXPECT_EQ(pageXml(), after);
    EXPECT_EQ(doc.undoStack().redoCount(), 0);
}

TEST_F(DocumentUndo, MergingKeepsTheFirstOldValueOnlyWhenAskedOrEqual)
{
    test::RectTestShape &a = add(10, 10);
    doc.undoStack().clear();
    a.setDocLeft(20);
    // Folds the next change into the last record. That record holds old value 10; the second move
    // would have stored 20, which is dropped, so one undo goes from 30 straight back to 10.
    doc.undoStack().mergeNext();
    a.setDocLeft(30);
    ASSERT_EQ(doc.undoStack().undoCount(), 1);
    EXPECT_EQ(doc.undoStack().undoList().back().command.value, "10");
    doc.undo();
    EXPECT_FLOAT_EQ(a.docLeft(), 10);
    doc.redo();
    EXPECT_FLOAT_EQ(a.docLeft(), 30);

    doc.undoStack().clear();
    // The shape stands at 30 after the redo, so the two records hold 30 and 40 and stay separate.
    a.setDocLeft(40);
    a.setDocLeft(50); // different old values, no merge flag
    EXPECT_EQ(doc.undoStack().undoCount(), 2);
}

TEST_F(DocumentUndo, ANewChangeClearsRedoButChangesRecordedByRedoDoNot)
{
    test::RectTestShape &a = add(10, 10);
    doc.undoStack().clear();
    a.setDocLeft(20);
    a.setDocTop(30);
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.undoStack().redoCount(), 2);
    // Replays the move to left 20 and records it for undo again. That recording must leave the
    // redo list alone, so the change of top is still waiting there.
    doc.redo();
    EXPECT_EQ(doc.undoStack().redoCount(), 1);
    // A fresh edit makes the waiting redo step meaningless, so the list is emptied.
    a.setDocWidth(33);
    EXPECT_EQ(doc.undoStack().redoCount(), 0);
}

TEST_F(DocumentUndo, GroupedAlignmentUndoesInOneStep)
{
    add(10, 10);
    add(30, 20);
    add(50, 40);
    doc.undoStack().clear();
    const std::string before = pageXml();
    selectAll();
    doc.alignLeft();
    // The left edges were 10, 30 and 50; the selection lines up on the smallest.
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(doc.shape(i)->boundingBox().left, 10);
    doc.undo();
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
    EXPECT_EQ(pageXml(), before);
    doc.redo();
    EXPECT_FLOAT_EQ(doc.shape(2)->boundingBox().left, 10);
    // Throws because no group is open, which also shows that alignLeft closed the one it used.
    EXPECT_THROW(doc.endUndo(), DocumentError);
}

TEST_F(DocumentUndo, DeletionComesBackAtItsIndexWithItsIdAndRedoDeletesAgain)
{
    add(10, 10, "a");
    test::RectTestShape &b = add(20, 10, "b");
    add(30, 10, "c");
    // Copied out now, because the reference b must not be read once its shape has been deleted.
    const std::uint32_t id = b.shapeId();
    doc.undoStack().clear();
    const std::string before = pageXml();
    b.select(true);
    doc.deleteSelection();
    const std::string after = pageXml();
    ASSERT_EQ(doc.shapeCount(), 2);
    doc.undo();
    ASSERT_EQ(doc.shapeCount(), 3);
    // The shape returns between a and c; appending it at the end would change the drawing order
    // and the page XML.
    EXPECT_EQ(doc.shape(1)->name(), "b");
    EXPECT_EQ(doc.shape(1)->shapeId(), id);
    EXPECT_EQ(pageXml(), before);
    doc.redo();
    EXPECT_EQ(pageXml(), after);
}

TEST_F(DocumentUndo, UndoAfterReorderingRemovesTheShapeThatWasAdded)
{
    add(10, 10, "A");
    add(20, 10, "B");
    doc.undoStack().clear();
    const std::string before = pageXml();
    test::RectTestShape &c = add(30, 10, "C");
    c.select(true);
    doc.sendBackward(); // [A, C, B]
    ASSERT_EQ(doc.shape(1)->name(), "C");
    // The reordering leaves no step of its own, so this undo reverses the adding of C. It has to
    // find C at index 1: removing the last shape instead would take B.
    doc.undo();
    ASSERT_EQ(doc.shapeCount(), 2);
    EXPECT_EQ(doc.shape(0)->name(), "A");
    EXPECT_EQ(doc.shape(1)->name(), "B");
    EXPECT_EQ(pageXml(), before);
}

TEST_F(DocumentUndo, TheCapDropsWholeGroupsAndUndoStopsOnAnEmptyList)
{
    // Builds a command with a 3 MiB value, so a handful of them is enough to reach the size cap.
    auto big = [](std::uint32_t id) {
        ShapeCommand c;
        c.shapeId = id;
        c.propertyName = "Name";
        c.value = std::string(3 * 1024 * 1024, 'x');
        return c;
    };
    doc.beginUndo();
    for (std::uint32_t i = 1; i <= 3; ++i)
        doc.addUndo(big(100 + i)); // one action of three commands, 9 MiB
    doc.endUndo();
    doc.addUndo(big(200)); // 12 MiB: the whole first action goes
    ASSERT_EQ(doc.undoStack().undoCount(), 1);
    // A front record that continued an action would be the remainder of a group whose other
    // records are gone, and undoing it would restore only part of a change.
    EXPECT_FALSE(doc.undoStack().undoList().front().continues);
    EXPECT_LE(doc.undoStack().undoSize(), kUndoSizeCap);
    // The document holds no shape with id 200, and the second call meets an empty list. Neither
    // may fail, and the size total must come back to exactly zero.
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
    EXPECT_EQ(doc.undoStack().undoSize(), 0u);
}

TEST_F(DocumentUndo, DisablingUndoClearsTheListsAndSuspensionOnlyStopsRecording)
{
    test::RectTestShape &a = add(10, 10);
    EXPECT_GT(doc.undoStack().undoCount(), 0);
    doc.undoStack().suspend();
    a.setDocLeft(30);
    doc.undoStack().resume();
    // Read after resuming, so the extra step counted below is the move to 40 alone.
    const int count = doc.undoStack().undoCount();
    a.setDocLeft(40);
    EXPECT_EQ(doc.undoStack().undoCount(), count + 1);
    // Unlike suspending, this also throws away the steps already held.
    doc.undoStack().setEnabled(false);
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
    a.setDocLeft(50);
    EXPECT_EQ(doc.undoStack().undoCount(), 0);
}

TEST_F(DocumentUndo, PastingTwiceOnTheCopiedPageCascades)
{
    test::RectTestShape &a = add(10, 10, "a");
    a.select(true);
    doc.copy();
    EXPECT_TRUE(doc.canPaste());
    EXPECT_TRUE(clipboard.text().starts_with("<?xml"));
    doc.paste();
    doc.paste();
    ASSERT_EQ(doc.shapeCount(), 3);
    // Each paste on the page of origin moves 3 further in both directions, so the copies land at
    // 13 and 16 and don't hide the original at 10.
    EXPECT_FLOAT_EQ(doc.shape(1)->docLeft(), 13);
    EXPECT_FLOAT_EQ(doc.shape(1)->docTop(), 13);
    EXPECT_FLOAT_EQ(doc.shape(2)->docLeft(), 16);
    EXPECT_FLOAT_EQ(doc.shape(2)->docTop(), 16);
    EXPECT_EQ(doc.shape(2)->name(), "a");
    EXPECT_TRUE(doc.shape(2)->isSelected());
    EXPECT_FALSE(doc.shape(0)->isSelected());
    doc.undo(); // one paste is one step
    EXPECT_EQ(doc.shapeCount(), 2);
}

TEST_F(DocumentUndo, CutRemovesAndPasteOnAnotherPageKeepsThePlace)
{
    add(10, 10, "a").select(true);
    // With the clipboard switched off, cut must still leave something that paste can use.
    doc.setUseClipboard(false);
    doc.cut();
    EXPECT_EQ(doc.shapeCount(), 0);
    EXPECT_TRUE(doc.canPaste());
    doc.addPage();
    doc.setCurrentPageIndex(1);
    doc.paste();
    ASSERT_EQ(doc.shapeCount(), 1);
    // No shift on a different page, since the copy can't cover its original there.
    EXPECT_FLOAT_EQ(doc.shape(0)->docLeft(), 10);
}

// A refused text has to leave the page, the stored stream and the selection as they were, so
// decoding must succeed before anything is changed.
TEST_F(DocumentUndo, CraftedSelectionTextsChangeNothing)
{
    test::RectTestShape &a = add(10, 10, "a");
    a.select(true);
    const std::vector<std::uint8_t> index{'<', 'x', '/', '>'};
    doc.container().writeStream("Index.xml", index);
    const std::string before = pageXml();

    // Wraps a binary snapshot as base64 text inside the shape element, ahead of its class name,
    // which is the layout paste expects.
    auto selection = [](const std::string &className, const std::string &snapshot, const char *root = "Selection") {
        return std::string("<?xml version=\"1.0\"?><") + root + "><shape>" +
               base64Encode({reinterpret_cast<const std::uint8_t *>(snapshot.data()), snapshot.size()}) +
               "<ClassName>" + className + "</ClassName></shape></" + root + ">";
    };
    // Packs a stream name with its content, followed by the shape XML that refers to that stream.
    // A nonzero xmlLength replaces the true length of the XML block.
    auto snapshot = [](const std::string &streamName, std::uint32_t xmlLength = 0) {
        SnapshotWriter w;
        w.putU32(1);
        w.putBlock(streamName);
        w.putBlock("overwritten");
        const std::string xml =
            "<shape><ClassName>TestRectShape</ClassName><Stream>" + streamName + "</Stream></shape>";
        if (xmlLength) {
            w.putU32(xmlLength); // longer than what follows
            std::string out = w.take();
            return out + xml;
        }
        w.putBlock(xml);
        return w.take();
    };
    const std::string good = doc.copySelectionToText();
    // The cases are stream names the document uses for itself, a length of 100000 with far fewer
    // bytes behind it, a four-byte snapshot, plain text, half a valid text, and a root element in
    // the wrong case.
    const std::string texts[] = {
        selection("TestRectShape", snapshot("Index.xml")),
        selection("TestRectShape", snapshot("Page0002.xml")),
        selection("TestRectShape", snapshot("TMP0001.png", 100000)),
        selection("TestRectShape", std::string("\xff\xff\xff\x7f", 4)),
        "not xml at all",
        good.substr(0, good.size() / 2),
        [&] {
            std::string lower = good;
            for (const char *from : {"<Selection>", "</Selection>"}) {
                // Skips "<" or "</" to reach the S. XML names are case-sensitive, so "selection"
                // is a different root.
                const auto at = lower.find(from);
                lower[at + (from[1] == '/' ? 2 : 1)] = 's';
            }
            return lower;
        }(),
    };
    for (const std::string &t : texts) {
        EXPECT_EQ(doc.pasteFromText(t), 0) << t;
        EXPECT_EQ(pageXml(), before);
        EXPECT_EQ(doc.container().readStream("Index.xml"), index);
        EXPECT_TRUE(a.isSelected());
    }
    // The untouched text is accepted, so the refusals above come from the changes made to it and
    // not from the setup.
    EXPECT_EQ(doc.pasteFromText(good), 1);
}

TEST_F(DocumentUndo, APastedCopyKeepsItsStreamWhenTheOriginalIsDeleted)
{
    test::RectTestShape &a = add(10, 10, "a");
    const std::string name = doc.container().uniqueStreamName(".png");
    doc.container().writeStream(name, std::vector<std::uint8_t>{1, 2, 3});
    a.stream = name;
    a.select(true);
    doc.copy();
    doc.paste();
    ASSERT_EQ(doc.shapeCount(), 2);
    // Paste leaves the copy selected; without this, the deletion below would take both shapes.
    doc.clearSelection();
    doc.shape(0)->select(true);
    doc.deleteSelection();
    ASSERT_EQ(doc.shapeCount(), 1);
    // Index 0 is now the copy, and the stream it names must have survived the deletion of the
    // original.
    EXPECT_TRUE(doc.container().streamExists(static_cast<test::RectTestShape *>(doc.shape(0))->stream));
    doc.shape(0)->select(true);
    doc.deleteSelection();
    // With both shapes deleted nothing refers to the first name any more, so its stream must be
    // gone.
    EXPECT_FALSE(doc.container().streamExists(name));
}

} // namespace
} // namespace vellora
