/*
 * Turns the text of a fetched document into a ParsedFeed or a reason for refusing it. parse_feed
 * runs libxml2 over the text and then checks, in this order, the document type, the root element,
 * well-formedness and the node count. Only then does it walk the tree, handing entries to
 * read_atom_entry or items to read_rss_item. Both find fields by local element name and end in
 * push_article, which settles the title and the id. parse_feed owns the tree and frees it on
 * return, so the helpers copy out the strings they keep.
 */
#include "feeds/rss/feed_document.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <memory>
#include <optional>

#include "core/ascii.h"

namespace rss {
namespace {

struct DocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct CtxtFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
// xmlFree is a function pointer held in a variable, not a plain function, so a small type wraps it
// for unique_ptr.
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// The parser's user data while a document is read: a declaration of a document type stops it.
struct ReadState {
  bool doctype = false;
  std::string doctype_name{};
};

void refuse_doctype(void* user, const xmlChar* name, const xmlChar*, const xmlChar*) {
  // libxml2 passes the parser context itself as user data by default; parse_feed has put the
  // ReadState in its _private field.
  auto* ctxt = static_cast<xmlParserCtxt*>(user);
  auto* state = static_cast<ReadState*>(ctxt->_private);
  state->doctype = true;
  if (name) state->doctype_name = ascii::lower(reinterpret_cast<const char*>(name));
  // Stopping at the declaration means that entities declared in the document type are never read.
  // The stopped parse also counts as broken, so parse_feed has to look at state.doctype before
  // anything else.
  xmlStopParser(ctxt);
}

std::string not_a_feed(std::string_view root) { return "not an RSS or Atom feed (<" + std::string(root) + ">)"; }

// The local name: libxml2 keeps an undeclared prefix in the name.
std::string_view name_of(const xmlNode* node) {
  if (!node->name) return {};
  const std::string_view name(reinterpret_cast<const char*>(node->name));
  // An undeclared "torznab:attr" gives "attr", the same as when the prefix is declared and libxml2
  // has already split it off.
  const std::size_t colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool named(const xmlNode* node, std::string_view name) {
  // The type test matters because libxml2 names text nodes "text" and comments "comment", which
  // could otherwise pass for elements. Case is ignored, so "pubDate" is found by "pubdate".
  return node->type == XML_ELEMENT_NODE && ascii::iequals(name_of(node), name);
}

const xmlNode* first_child(const xmlNode* parent, std::string_view name) {
  for (const xmlNode* c = parent->children; c; c = c->next) {
    if (named(c, name)) return c;
  }
  return nullptr;
}

// The first text (or character data) of an element, trimmed.
std::string first_text(const xmlNode* element) {
  // Looks at direct children only: "<title>a<b>c</b></title>" gives "a".
  for (const xmlNode* c = element->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content) {
      return std::string(ascii::trim(reinterpret_cast<const char*>(c->content)));
    }
  }
  return {};
}

std::string child_text(const xmlNode* parent, std::string_view name) {
  const xmlNode* child = first_child(parent, name);
  return child ? first_text(child) : std::string();
}

// Nothing for a missing attribute, an empty string for one that is present but empty.
// read_atom_entry relies on the difference for "rel".
std::optional<std::string> attribute(const xmlNode* element, const char* name) {
  std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)));
  if (!value) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(value.get()));
}

std::string attribute_or_empty(const xmlNode* element, const char* name) {
  return attribute(element, name).value_or(std::string());
}

std::optional<std::uint64_t> read_size(std::string_view text) {
  text = ascii::trim(text);
  // from_chars does not accept a leading plus, so one is dropped: "+42" gives 42.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits and fit 64 bits. "12 MB", "-5" and a number that overflows all
  // give nothing rather than a partial value.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::size_t count_nodes(const xmlNode* node, std::size_t limit) {
  std::size_t count = 0;
  // Iterative walk: a deep document must not exhaust the stack.
  while (node) {
    // Stops at the first node past the limit, so a huge document is not walked to its end. The
    // result is then only known to be above the limit, not the true count.
    if (++count > limit) return count;
    if (node->type == XML_ELEMENT_NODE && node->properties) {
      for (const xmlAttr* a = node->properties; a; a = a->next) ++count;
    }
    // The child of an entity reference is the entity's declaration, which is not part of this
    // subtree; following it would lead the walk away from the tree.
    if (node->children && node->type != XML_ENTITY_REF_NODE) {
      node = node->children;
      continue;
    }
    while (node && !node->next) node = node->parent;
    if (node) node = node->next;
  }
  return count;
}

void push_article(std::vector<Article>& out, std::string id, std::string title, std::string torrent,
                  std::string page, std::string date, std::optional<std::uint64_t> size) {
  std::string clean;
  // A run of white space is only remembered and written as one space before the next other
  // character, so none is left at either end: " A \n B " becomes "A B".
  bool blank = false;
  for (const char c : title) {
    if (ascii::is_space(c)) {
      blank = true;
      continue;
    }
    if (blank && !clean.empty()) clean += ' ';
    blank = false;
    clean += c;
  }
  // apply_fetch recognizes articles by id, so one without an id borrows the download address, then
  // the page, then the title. An article with none of these could not be told apart from others
  // and is dropped.
  if (id.empty()) id = !torrent.empty() ? torrent : !page.empty() ? page : clean;
  if (id.empty()) return;
  out.push_back(Article{.id = std::move(id),
                        .title = std::move(clean),
                        .torrent = std::move(torrent),
                        .page = std::move(page),
                        .date = std::move(date),
                        .size = size});
}

void read_atom_entry(const xmlNode* entry, std::vector<Article>& out) {
  std::string torrent, page;
  std::optional<std::uint64_t> size;
  for (const xmlNode* c = entry->children; c; c = c->next) {
    if (!named(c, "link")) continue;
    const std::string href(ascii::trim(attribute_or_empty(c, "href")));
    const auto rel = attribute(c, "rel");
    const auto type = attribute(c, "type");
    // The first torrent link wins, known by its type or by its address. Comparing a missing type
    // with the text is simply false.
    if (torrent.empty() && (type == "application/x-bittorrent" || is_torrent_address(href))) {
      torrent = href;
      if (auto length = attribute(c, "length")) size = read_size(*length);
      continue;
    }
    // A link without "rel" counts as "alternate", as Atom defines it. Other relations, such as
    // "self", are not taken as the page.
    if ((!rel || *rel == "alternate") && page.empty()) page = href;
  }
  std::string date = child_text(entry, "updated");
  if (date.empty()) date = child_text(entry, "published");
  push_article(out, child_text(entry, "id"), child_text(entry, "title"), std::move(torrent), std::move(page),
               std::move(date), size);
}

void read_rss_item(const xmlNode* item, std::vector<Article>& out) {
  const std::string link = child_text(item, "link");
  std::string torrent;
  std::optional<std::uint64_t> size;
  for (const xmlNode* c = item->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    // The first element in document order that gives a non-empty address wins, whichever of the
    // three forms it has. Later elements are then only looked at for a size.
    if (torrent.empty()) {
      if (named(c, "attr") && attribute(c, "name") == "magneturl") {
        torrent = std::string(ascii::trim(attribute_or_empty(c, "value")));
      } else if (named(c, "enclosure")) {
        const std::string url(ascii::trim(attribute_or_empty(c, "url")));
        if (attribute(c, "type") == "application/x-bittorrent" || is_torrent_address(url)) {
          torrent = url;
          if (!torrent.empty()) {
            // The enclosure's length describes the chosen torrent itself, so it takes the place of
            // a size read from an earlier element.
            if (auto length = attribute(c, "length")) size = read_size(*length);
          }
        }
      } else if (named(c, "magneturi")) {
        torrent = first_text(c);
      }
      if (!torrent.empty()) continue;
    }
    // The first readable size is kept. Text that read_size refuses leaves size empty, so a later
    // element can still supply it.
    if (!size) {
      if (named(c, "attr") && attribute(c, "name") == "size") {
        size = read_size(attribute_or_empty(c, "value"));
      } else if (named(c, "contentlength")) {
        size = read_size(first_text(c));
      }
    }
  }
  // The link is the last resort, used when no element named a torrent.
  if (torrent.empty() && is_torrent_address(link)) torrent = link;
  // A link that is itself the download address is not also given as the page to open.
  std::string page = link == torrent ? std::string() : link;
  std::string date = child_text(item, "pubdate");
  if (date.empty()) date = child_text(item, "date");
  push_article(out, child_text(item, "guid"), child_text(item, "title"), std::move(torrent), std::move(page),
               std::move(date), size);
}

std::string parser_message(xmlParserCtxt* ctxt) {
  const xmlError* error = xmlCtxtGetLastError(ctxt);
  if (!error || !error->message) return "the feed is not well-formed XML";
  // libxml2 ends its messages with a line break, which trim removes. The line number is added only
  // where the message does not already speak of a line.
  std::string text(ascii::trim(error->message));
  if (error->line > 0 && text.find("line") == std::string::npos) text += " (line " + std::to_string(error->line) + ")";
  return text;
}

}  // namespace

bool is_torrent_address(std::string_view text) {
  const std::string lower = ascii::lower(ascii::trim(text));
  if (lower.starts_with("magnet:?")) return true;
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return false;
  const std::string_view before = std::string_view(lower).substr(0, lower.find_first_of("?#"));
  return before.ends_with(".torrent");
}

std::expected<ParsedFeed, std::string> parse_feed(std::string_view text) {
  // Also keeps the size within the int that xmlCtxtReadMemory takes.
  if (text.size() > kMaxFeedBytes) return std::unexpected(std::string("larger than a feed can be"));
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) return std::unexpected(std::string("out of memory reading the feed"));
  ReadState state;
  ctxt->_private = &state;
  // The handler table belongs to this context, so other users of libxml2 in the process keep their
  // own.
  ctxt->sax->internalSubset = refuse_doctype;
  // No network, no entity substitution, no DTD loading; errors come back, not printed. Recovery
  // only keeps the tree of a broken document so that an HTML page is named as one below.
  const int options =
      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA | XML_PARSE_RECOVER;
  std::unique_ptr<xmlDoc, DocFree> doc(
      xmlCtxtReadMemory(ctxt.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options));
  if (state.doctype) {
    // Gives an HTML page with a document type the same message as one without, which is caught by
    // its root element below.
    if (state.doctype_name == "html") return std::unexpected(not_a_feed("html"));
    return std::unexpected(std::string("a feed may not declare a document type"));
  }
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  const std::string root_name = root ? ascii::lower(name_of(root)) : std::string();
  const bool known = root_name == "feed" || root_name == "rss" || root_name == "rdf";
  // Tested before well-formedness: a web page is often broken XML too, and naming its root tells
  // the user more than a parser error.
  if (root && !known) return std::unexpected(not_a_feed(root_name));
  // Recovery can return a tree for a broken document, so having doc is not enough; wellFormed
  // tells whether the parser met an error.
  if (!doc || !ctxt->wellFormed || !root) return std::unexpected(parser_message(ctxt.get()));
  if (count_nodes(root, kMaxFeedNodes) > kMaxFeedNodes) {
    return std::unexpected("the feed has more than " + std::to_string(kMaxFeedNodes) + " XML nodes");
  }

  ParsedFeed feed;
  if (root_name == "feed") {
    feed.title = child_text(root, "title");
    for (const xmlNode* c = root->children; c; c = c->next) {
      if (named(c, "entry")) read_atom_entry(c, feed.articles);
    }
    return feed;
  }
  const xmlNode* channel = first_child(root, "channel");
  if (!channel) return std::unexpected(std::string("an RSS feed without a channel"));
  feed.title = child_text(channel, "title");
  for (const xmlNode* c = channel->children; c; c = c->next) {
    if (named(c, "item")) read_rss_item(c, feed.articles);
  }
  // RSS 1.0 puts its items beside the channel, under the root, where RSS 2.0 has them inside. Both
  // places are read, whatever the root is called.
  for (const xmlNode* c = root->children; c; c = c->next) {
    if (named(c, "item")) read_rss_item(c, feed.articles);
  }
  return feed;
}

}  // namespace rss
