/*
 * Feeds XML to expat and passes its elements and text on to an XmlHandler. ParseXmlPart hands over
 * each piece as the archive inflates it and then an empty last one, while ParseXml gives the whole
 * text at once. expat calls back into Parser's static functions, which strip prefixes, count the
 * depth and keep the first failure in m_failure. Feed returns that text, and in ParseXmlPart this
 * also ends the inflation.
 */
#include "workbook/xml_stream.h"

#include <expat.h>

#include <climits>
#include <vector>

namespace workbook {
namespace {

// Office parts nest a dozen levels; this is far beyond any of them.
constexpr int kMaxDepth = 1000;

// The result is a view into expat's own string, so a handler that needs a name after its callback
// must copy it.
std::string_view LocalName(const char* name) {
  const std::string_view full(name);
  const size_t colon = full.find(':');
  return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

// One parse: expat calls back into it, and the first fault (expat's, the handler's or a
// refusal of its own) stops the parse and is kept.
class Parser {
 public:
  Parser(const std::string& name, XmlHandler& handler)
      : m_name(name), m_handler(handler), m_parser(XML_ParserCreate(nullptr)) {
    // A constructor cannot return the failure; Feed reports it instead.
    if (m_parser == nullptr) return;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &Parser::OnStart, &Parser::OnEnd);
    XML_SetCharacterDataHandler(m_parser, &Parser::OnText);
    XML_SetStartDoctypeDeclHandler(m_parser, &Parser::OnDoctype);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
  }
  ~Parser() {
    if (m_parser != nullptr) XML_ParserFree(m_parser);
  }
  // expat holds this object's address as its user data and the destructor frees the parser, so a
  // copy would break both.
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  std::optional<std::string> Feed(std::string_view piece, bool last) {
    if (m_parser == nullptr) return "\"" + m_name + "\": no memory for its XML parser";
    // expat takes an int length: large pieces go in several calls.
    do {
      // The loop body runs at least once, so an empty last piece still reaches expat.
      // 3,000,000,000 bytes go in as 1,073,741,823 twice and then 852,516,354, and only that third
      // call can be final.
      const size_t count = std::min<size_t>(piece.size(), INT_MAX / 2);
      const bool final = last && count == piece.size();
      if (XML_Parse(m_parser, piece.data(), static_cast<int>(count),
                    final ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
        return Failure();
      }
      piece.remove_prefix(count);
    } while (!piece.empty());
    return std::nullopt;
  }

 private:
  std::string Failure() const {
    // After Stop, expat itself would report only that parsing was aborted, so the kept reason
    // comes first.
    if (m_failure) return *m_failure;
    return "\"" + m_name + "\" is not well-formed XML (line " +
           std::to_string(XML_GetCurrentLineNumber(m_parser)) + ": " +
           XML_ErrorString(XML_GetErrorCode(m_parser)) + ")";
  }

  void Stop(std::string reason) {
    if (!m_failure) m_failure = std::move(reason);
    XML_StopParser(m_parser, XML_FALSE);
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* self = static_cast<Parser*>(data);
    // expat may still deliver a callback after XML_StopParser; this test keeps it from the
    // handler.
    if (self->m_failure) return;
    // The root element is level 1, so level 1000 passes and level 1001 is refused.
    if (++self->m_depth > kMaxDepth) {
      self->Stop("\"" + self->m_name + "\" nests its elements deeper than " +
                 std::to_string(kMaxDepth) + " levels");
      return;
    }
    self->m_attributes.clear();
    // expat lists names and values alternately and ends with a null, hence the step of two.
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
      self->m_attributes.push_back({LocalName(attribute[0]), std::string_view(attribute[1])});
    }
    if (auto failure = self->m_handler.Start(LocalName(name), self->m_attributes)) {
      self->Stop(std::move(*failure));
    }
  }

  static void XMLCALL OnEnd(void* data, const XML_Char* name) {
    auto* self = static_cast<Parser*>(data);
    if (self->m_failure) return;
    --self->m_depth;
    if (auto failure = self->m_handler.End(LocalName(name))) self->Stop(std::move(*failure));
  }

  static void XMLCALL OnText(void* data, const XML_Char* text, int length) {
    auto* self = static_cast<Parser*>(data);
    if (self->m_failure) return;
    // expat's text has no terminating null, so its length must go with it.
    self->m_handler.Text(std::string_view(text, static_cast<size_t>(length)));
  }

  static void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*,
                                int) {
    auto* self = static_cast<Parser*>(data);
    // expat reports the declaration before reading its internal subset, so the parse stops before
    // an entity is defined there.
    self->Stop("\"" + self->m_name +
               "\" has a document type declaration, which no workbook has (refused: it could "
               "define entities)");
  }

  const std::string& m_name;
  XmlHandler& m_handler;
  XML_Parser m_parser;
  std::vector<XmlAttribute> m_attributes;
  int m_depth = 0;
  std::optional<std::string> m_failure;
};

}  // namespace

std::optional<std::string_view> FindAttribute(std::span<const XmlAttribute> attributes,
                                              std::string_view name) {
  // Without prefixes two attributes can share a name, as "id" and "r:id" do; the first in the span
  // wins.
  for (const XmlAttribute& attribute : attributes) {
    if (attribute.name == name) return attribute.value;
  }
  return std::nullopt;
}

// The handler sees elements before the member's checksum is verified, so what it gathered counts
// only if nothing is returned.
std::optional<std::string> ParseXmlPart(ZipArchive& archive, const std::string& name,
                                        uint64_t& budget, XmlHandler& handler) {
  Parser parser(name, handler);
  if (auto failure = archive.Read(
          name, budget, [&](std::string_view piece) { return parser.Feed(piece, false); })) {
    return failure;
  }
  // Tells expat that the input is complete, which is when an element left open or an empty part is
  // found out.
  return parser.Feed({}, true);
}

std::optional<std::string> ParseXml(std::string_view xml, const std::string& name,
                                    XmlHandler& handler) {
  Parser parser(name, handler);
  return parser.Feed(xml, true);
}

}  // namespace workbook
