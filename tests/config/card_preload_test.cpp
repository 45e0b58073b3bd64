// The card the editor starts on, read and drawn ahead on a second thread.
#include "config/card_preload.h"
#include "model/document.h"
#include "model/page.h"
#include "model/shape.h"
#include "support/raster_pictures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace vellora {
namespace {

constexpr float kScreenDpm = 23.622047f;

const std::filesystem::path kCard = std::filesystem::path(VELLORA_RESOURCES_DIR) / "samples" / "text-card.vlx";

// Shapes of the tree that draw through a cache, and how many of them hold one made at `dpm`.
void countCaches(const Shape &shape, float dpm, int &cached, int &ready)
{
    for (int i = 0; i < shape.childCount(); ++i) {
        const Shape &c = *shape.child(i);
        if (c.needsCache()) {
            ++cached;
            ready += c.cache() && c.cacheDpm() == dpm;
        } else {
            countCaches(c, dpm, cached, ready);
        }
    }
}

TEST(CardPreload, HandsOverTheCardWithTheRastersItsViewDrawsFrom)
{
    CardPreload preload(kCard, kScreenDpm);
    preload.awaitFontConfiguration();
    EXPECT_FALSE(preload.holds(kCard.parent_path() / "card.vlx"));
    ASSERT_TRUE(preload.holds(kCard));
    CardPreload::Card card = preload.take();
    ASSERT_NE(card.card.document, nullptr);
    Document &doc = *card.card.document;
    EXPECT_EQ(doc.currentPageIndex(), 0);
    EXPECT_EQ(card.prepared, doc.screenRenderInfo());
    EXPECT_FLOAT_EQ(card.prepared.dpm, kScreenDpm);
    int cached = 0, ready = 0;
    countCaches(*doc.currentPage(), kScreenDpm, cached, ready);
    EXPECT_GT(cached, 0); // the card's texts draw through caches
    EXPECT_EQ(ready, cached);

    // The view shows what a card read the usual way shows.
    CardDocument plain = loadCardDocument(kCard);
    plain.document->setRenderDpm(kScreenDpm);
    EXPECT_EQ(card.card.indexItems.has_value(), plain.indexItems.has_value());
    const PixelRect view{0, 0, 700, 460};
    EXPECT_TRUE(test::samePixels(doc.paintPage(view), plain.document->paintPage(view)));

    EXPECT_FALSE(preload.holds(kCard));
    EXPECT_THROW((void)preload.take(), std::logic_error);
}

TEST(CardPreload, AFileThatCannotBeReadFailsAsItWouldWhenOpened)
{
    test::TempDir dir;
    const auto junk = dir.path() / "junk.vlx";
    std::ofstream(junk) << "not a card";
    for (const auto &file : {dir.path() / "missing.vlx", junk}) {
        SCOPED_TRACE(file.string());
        std::string expected;
        try {
            (void)loadCardDocument(file);
        } catch (const std::exception &e) {
            expected = e.what();
        }
        ASSERT_FALSE(expected.empty());
        CardPreload preload(file, kScreenDpm);
        preload.awaitFontConfiguration();
        try {
            (void)preload.take();
            ADD_FAILURE() << "no error";
        } catch (const std::exception &e) {
            EXPECT_EQ(e.what(), expected);
        }
    }
}

} // namespace
} // namespace vellora
