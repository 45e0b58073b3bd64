#pragma once

#include <string>
#include <vector>

namespace vellora {

class Document;

// One shipped card design: the set it belongs to ("templates" for the browser's templates,
// "new" for starting a card from a design, "newblank" for the card creator's plain
// layouts), its category folder, its file name without extension, and its builder.
// Every text that shows contact data is linked to its field (Tag 1, Name "sDBEditN").
struct TemplateDesign {
    std::string set;
    std::string category;
    std::string name;
    void (*build)(Document &document, const std::string &resourcesDir, int variant);
    int variant;
};

// Every shipped design, in the order the generator writes them.
[[nodiscard]] const std::vector<TemplateDesign> &templateDesigns();

// Makes `document` the two-page card of the design (front and back), using the clip-art and
// backgrounds under resourcesDir.
void buildTemplate(const TemplateDesign &design, Document &document, const std::string &resourcesDir);

// The picture the browser shows for a template without its own: a grey card saying so.
void buildNoImageCard(Document &document);

} // namespace vellora
