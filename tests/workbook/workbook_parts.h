// Workbooks written out by hand, part by part, as the Office Open XML rules lay them out: a
// test gives the sheet's rows and what else it needs, the rest is the minimum a workbook has.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tav1::test {

// The default namespace of the workbook, sheet, shared strings and styles parts, so the fragments
// a test puts into WorkbookParts need no prefix on their elements.
inline const std::string kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline const std::string kRelationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash because PartsOf appends the last word of the type, such as "worksheet" or
// "styles". The namespace above has no slash, since it is bound as it stands to the prefix r.
inline const std::string kRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The fields are pasted into the parts as raw XML, with no escaping or checking. A text with "&"
// or "<" must come already escaped, unless a test wants a malformed part.
struct WorkbookParts {
  std::string sheetData{};      // the rows inside <sheetData>
  std::string sharedStrings{};  // the <si> elements; no part when empty
  // Takes effect only together with cellXfs: when that is empty, no styles part is written and
  // these formats are dropped.
  std::string numFmts{};        // the <numFmt> elements of styles.xml
  std::string cellXfs{};        // the <xf> elements; no styles part when empty
  std::string workbookPr{};     // attributes of <workbookPr>
};

inline std::string Xml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body;
}

// A caller can declare another type for the main part by passing mainType; PartsOf keeps the
// default.
inline std::string ContentTypesXml(const std::string& mainType =
                                       "application/vnd.openxmlformats-officedocument."
                                       "spreadsheetml.sheet.main+xml") {
  return Xml(
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" +
      mainType + "\"/></Types>");
}

inline std::string SheetXml(const std::string& sheetData) {
  return Xml("<worksheet xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" + kRelationshipsNamespace +
             "\"><sheetData>" + sheetData + "</sheetData></worksheet>");
}

// Returns name and content pairs in the form ZipOf takes. The relationships text grows as optional
// parts are added, so the part holding it has to be built last.
inline std::vector<std::pair<std::string, std::string>> PartsOf(const WorkbookParts& parts) {
  // The Id must equal the r:id of the sheet element in xl/workbook.xml below, which is how a
  // reader gets from the sheet's name to its part.
  std::string relationships = "<Relationship Id=\"rId1\" Type=\"" + kRelationshipType +
                              "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
  std::vector<std::pair<std::string, std::string>> files = {
      {"[Content_Types].xml", ContentTypesXml()},
      {"_rels/.rels",
       Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships\"><Relationship Id=\"rId1\" Type=\"" +
           kRelationshipType + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
      {"xl/workbook.xml",
       Xml("<workbook xmlns=\"" + kMainNamespace + "\" xmlns:r=\"" + kRelationshipsNamespace +
           "\"><workbookPr " + parts.workbookPr +
           "/><sheets><sheet name=\"Memo\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
      {"xl/worksheets/sheet1.xml", SheetXml(parts.sheetData)},
  };
  if (!parts.sharedStrings.empty()) {
    relationships += "<Relationship Id=\"rId2\" Type=\"" + kRelationshipType +
                     "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    files.push_back({"xl/sharedStrings.xml", Xml("<sst xmlns=\"" + kMainNamespace + "\">" +
                                                 parts.sharedStrings + "</sst>")});
  }
  // The Id stays rId3 even without shared strings, as Ids need only be unique. The single xf under
  // cellStyleXfs is not one a cell's s attribute counts: s="0" means the first xf of
  // parts.cellXfs, so a reader that counted both lists would be off by one.
  if (!parts.cellXfs.empty()) {
    relationships += "<Relationship Id=\"rId3\" Type=\"" + kRelationshipType +
                     "styles\" Target=\"styles.xml\"/>";
    files.push_back({"xl/styles.xml",
                     Xml("<styleSheet xmlns=\"" + kMainNamespace + "\"><numFmts>" + parts.numFmts +
                         "</numFmts><cellStyleXfs><xf numFmtId=\"14\"/>"
                         "</cellStyleXfs><cellXfs>" +
                         parts.cellXfs + "</cellXfs></styleSheet>")});
  }
  // Targets here are relative to the folder of workbook.xml, so "worksheets/sheet1.xml" means the
  // part xl/worksheets/sheet1.xml.
  files.push_back({"xl/_rels/workbook.xml.rels",
                   Xml("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                       "relationships\">" +
                       relationships + "</Relationships>")});
  return files;
}

}  // namespace tav1::test
