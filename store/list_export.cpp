/*
 * Joins the items' addresses in list order; an empty list gives empty text.
 */
#include "store/list_export.h"

namespace list_export {

std::string address_lines(const std::vector<store::Item>& items) {
  std::string out;
  for (const store::Item& item : items) out += item.url.href() + "\r\n";
  return out;
}

}  // namespace list_export
