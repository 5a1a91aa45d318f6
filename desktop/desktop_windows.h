// What the tests of the Windows desktop layer reach beyond Desktop.
#pragma once

namespace margivo::detail {

// From now on, every change of the machine's (`maquina`) or the user's
// (`usuario`) Run key fails as refused for lack of rights, as for a user
// without administrator rights at the machine's key: the tests run as an
// administrator, who is never refused.
void recusaChavesRunParaTestes(bool maquina, bool usuario);

}  // namespace margivo::detail
