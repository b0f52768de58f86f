#include "engine/scene/Template.h"
#include "engine/scene/Engine.h"

namespace eng {

GameObject* Template::Instantiate(GameObject* parent) const {
    GameObject* root = Engine::Current().CreateObject(name, parent);
    root->SetActive(false); // nothing wakes until the whole tree is built
    if (build) build(*root);
    root->SetActive(true);
    return root;
}

} // namespace eng
