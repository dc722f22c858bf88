#include "common/Error.h"

namespace quv {

Error::Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

} // namespace quv
