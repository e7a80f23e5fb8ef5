/*
 * Turns a prepared frame of the world into OpenGL draw calls: instanced lit meshes with a shadow
 * map, then camera-facing line ribbons. prepare() copies the camera and mesh items into members,
 * keeps pointers to the line renderers and feeds a signature; draw() then fits the light, packs
 * the instances into one float array, uploads it and runs the shadow, lit and line passes. The
 * passes share that array's layout and the cached GL state, so they depend on draw()'s order: the
 * instance buffer must be filled and bound before a pass points attributes into it.
 */
#include "frontend/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>

#include "engine/Camera.h"
#include "frontend/GlApi.h"
#include "frontend/GlProgram.h"
#include "frontend/LineLook.h"
#include "frontend/Meshes.h"

namespace frontend {

namespace {

using engine::Vec3;

// Every drawn object is one instance: its model matrix, normal matrix and
// colour come as per-instance attributes, so a run of objects with the same
// mesh is one draw call.
const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in mat3 aNormalMatrix;
layout(location = 9) in vec4 aColor;
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLight;
flat out vec4 vColor;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = aNormalMatrix * aNormal;
    vLight = uLightViewProjection * world;
    vColor = aColor;
    gl_Position = uViewProjection * world;
}
)";

// lightVisible() averages 25 depth comparisons around the point, which softens shadow edges.
// Points outside the light's box count as lit, so a floor larger than the map does not turn dark
// at its border. The bias grows from 0.0008 on a face turned to the light to 0.0033 on one edge-on
// to it, because steeper faces cover more depth per texel and would otherwise shadow themselves.
const char* kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLight;
flat in vec4 vColor;
uniform vec3 uToLight;
uniform vec3 uEye;
uniform int uShadows;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
out vec4 fragColor;

float lightVisible(vec3 n) {
    if (uShadows == 0) return 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.z > 1.0 || p.x < 0.0 || p.y < 0.0 || p.x > 1.0 || p.y > 1.0) return 1.0;
    float slope = 1.0 - max(dot(n, uToLight), 0.0);
    float bias = 0.0008 + 0.0025 * slope;
    float sum = 0.0;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel, p.z - bias));
    return sum / 25.0;
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uEye - vWorld);
    // Both sides of a face are lit as the side that faces the viewer.
    if (dot(n, toEye) < 0.0) n = -n;
    float visible = lightVisible(n);
    float diffuse = max(dot(n, uToLight), 0.0) * visible;
    vec3 ambient = mix(vec3(0.30, 0.28, 0.27), vec3(0.46, 0.49, 0.56), 0.5 + 0.5 * n.y);
    vec3 halfway = normalize(uToLight + toEye);
    float specular = pow(max(dot(n, halfway), 0.0), 48.0) * 0.22 * visible;
    vec3 color = vColor.rgb * (ambient + vec3(1.0, 0.96, 0.88) * (0.62 * diffuse)) + vec3(specular);
    fragColor = vec4(color, vColor.a);
}
)";

// aModel stays at location 2 as in the lit shader, so both passes number the model matrix's
// attributes from kModelAttribute.
const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * aModel * vec4(aPosition, 1.0); }
)";

// Depth is written by the fixed pipeline, so the fragment stage has nothing to output.
const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// The line vertices are already in world space when drawLines() builds them, so there is no model
// matrix here.
const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPosition, 1.0); }
)";

const char* kFlatFragment = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// The shaders are written for GLSL 3.30; OpenGL ES 3.0 (WebGL 2) takes the
// same code under its own version line with default precisions.
std::string forThisGl(const char* source) {
    // On desktop GL the source goes through unchanged; only the Emscripten build rewrites its
    // first line.
    std::string text = source;
#ifdef __EMSCRIPTEN__
    const std::string desktop = "#version 330 core\n";
    // rfind with position 0 tests for a prefix only. The version line must be the very first text
    // of a shader, which is why the raw strings above start with it directly after the
    // parenthesis.
    if (text.rfind(desktop, 0) == 0)
        text = "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n" +
               text.substr(desktop.size());
#endif
    return text;
}

platform::Result<unsigned> link(const char* vertex, const char* fragment) {
    return linkProgram(forThisGl(vertex), forThisGl(fragment));
}

// A name the linked program does not use gives -1, and GL silently ignores values sent to location
// -1.
GLint uniform(unsigned program, const char* name) { return glGetUniformLocation(program, name); }

void setColor(GLint location, const engine::Color& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

// The enum's value is used directly as an index into m_meshes and m_shadowRuns, so each mesh kind
// must stay within 0 to kMeshes - 1. A new kind needs kMeshes and the list in init() extended as
// well.
int meshIndex(engine::Mesh mesh) { return static_cast<int>(mesh); }

// Sunlight from high up, behind and left of a camera that looks along +z.
Vec3 toLight() { return Vec3{-0.45f, 1.0f, -0.6f}.normalized(); }

// Per instance: model matrix (locations 2-5), normal matrix (6-8), colour (9).
constexpr unsigned kModelAttribute = 2;
// One lit instance is 29 floats (116 bytes): the model matrix at 0, the normal matrix at 16, the
// colour at 25. fillInstances() writes this layout and bindRun() describes it to GL, so the two
// must change together.
constexpr size_t kInstanceFloats = 16 + 9 + 4;


}  // namespace

// Handles start at 0 and are tested before deletion, so this also cleans up after an init() that
// returned early or was not called. Entries of m_runs need no test, because bindRun() creates the
// vertex array as soon as it adds one.
SceneRenderer::~SceneRenderer() {
    for (GpuMesh& m : m_meshes) {
        if (m.shadowVao) glDeleteVertexArrays(1, &m.shadowVao);
        for (unsigned b : {m.vbo, m.ebo})
            if (b) glDeleteBuffers(1, &b);
    }
    for (RunArray& r : m_runs) glDeleteVertexArrays(1, &r.vao);
    if (m_instanceBuffer) glDeleteBuffers(1, &m_instanceBuffer);
    if (m_lineVao) glDeleteVertexArrays(1, &m_lineVao);
    if (m_lineVbo) glDeleteBuffers(1, &m_lineVbo);
    if (m_shadowTexture) glDeleteTextures(1, &m_shadowTexture);
    if (m_shadowFbo) glDeleteFramebuffers(1, &m_shadowFbo);
    for (unsigned p : {m_litProgram, m_depthProgram, m_flatProgram})
        if (p) glDeleteProgram(p);
}

// Programs come first, since a failure there ends init() before any buffer exists. An incomplete
// shadow framebuffer is not a failure: the renderer carries on without shadows.
platform::Status SceneRenderer::init(int shadowSize) {
    m_shadowSize = shadowSize;
    for (auto [program, vertex, fragment] : {std::tuple{&m_litProgram, kLitVertex, kLitFragment},
                                             std::tuple{&m_depthProgram, kDepthVertex, kDepthFragment},
                                             std::tuple{&m_flatProgram, kFlatVertex, kFlatFragment}}) {
        const platform::Result<unsigned> linked = link(vertex, fragment);
        // Programs linked in earlier rounds are already stored in their members, so the destructor
        // still deletes them.
        if (!linked) return platform::fail(linked.error());
        *program = *linked;
    }
    const unsigned lit = m_litProgram;
    m_lit = {uniform(lit, "uViewProjection"), uniform(lit, "uLightViewProjection"), uniform(lit, "uToLight"),
             uniform(lit, "uEye"),            uniform(lit, "uShadows"),             uniform(lit, "uShadowTexel"),
             uniform(lit, "uShadowMap")};
    m_depth = {uniform(m_depthProgram, "uLightViewProjection")};
    m_flat = {uniform(m_flatProgram, "uViewProjection"), uniform(m_flatProgram, "uColor")};
    // What never changes is set once: the light's direction, the shadow
    // map's unit and texel, the depth test's function. The shadow map stays
    // bound to unit 1 (the UI's textures are on unit 0).
    glUseProgram(lit);
    const Vec3 light = toLight();
    glUniform3f(m_lit.toLight, light.x, light.y, light.z);
    // The size of one shadow texel in texture coordinates, 1/2048 for the default size; the shader
    // steps its 5 x 5 samples by it.
    glUniform1f(m_lit.shadowTexel, 1.0f / static_cast<float>(m_shadowSize));
    glUniform1i(m_lit.shadowMap, 1);
    glUseProgram(0);
    glDepthFunc(GL_LESS);

    for (engine::Mesh kind : {engine::Mesh::Cube, engine::Mesh::Sphere, engine::Mesh::Plane, engine::Mesh::Cylinder}) {
        const MeshData data = makeMesh(kind);
        GpuMesh& m = m_meshes[meshIndex(kind)];
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ebo);
        m.indexCount = static_cast<int>(data.indices.size());

        // The shadow pass's: positions and the model matrix only.
        glGenVertexArrays(1, &m.shadowVao);
        glBindVertexArray(m.shadowVao);
        // The element buffer binding is recorded in the bound vertex array, so this has to follow
        // glBindVertexArray. GL_ARRAY_BUFFER is not recorded that way: glVertexAttribPointer takes
        // whichever buffer is bound at the call.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        // A mat4 attribute takes four consecutive locations, one per column, and divisor 1
        // advances them per instance. Their pointers are left unset here; shadowPass() sets them
        // before the first draw, because shadowOffset starts at SIZE_MAX and so differs from a
        // real offset.
        for (unsigned c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(kModelAttribute + c);
            glVertexAttribDivisor(kModelAttribute + c, 1);
        }
    }
    glBindVertexArray(0);
    glGenBuffers(1, &m_instanceBuffer);

    glGenVertexArrays(1, &m_lineVao);
    glBindVertexArray(m_lineVao);
    glGenBuffers(1, &m_lineVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_lineVbo);
    glEnableVertexAttribArray(0);
    // The line array's pointer is set once: drawLines() refills the same buffer object, so the
    // recorded binding stays right.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glBindVertexArray(0);

    glGenTextures(1, &m_shadowTexture);
    // The texture is bound on unit 1 to match the uShadowMap value set above, then unit 0 is made
    // active again so that later binds do not replace it.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m_shadowSize, m_shadowSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Compare mode makes a lookup return the result of the depth test instead of the depth, as
    // sampler2DShadow requires. Together with linear filtering, a single lookup can already give a
    // value between 0 and 1.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glGenFramebuffers(1, &m_shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing to and reading from colour are both
    // switched off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        // Still drawable, only without shadows.
        glDeleteFramebuffers(1, &m_shadowFbo);
        // A zero framebuffer is the mark for no shadows: light() tests it and then leaves
        // Lighting::shadows false, which also keeps shadowPass() from running.
        m_shadowFbo = 0;
    }
    return {};
}

// Whatever affects the picture has to enter the signature here, either directly or through
// m_poses, or a change to it would go unnoticed by whoever compares signatures. The camera's
// values go in exactly, while object matrices and line points go through m_poses with its
// tolerance.
void SceneRenderer::prepare(const engine::World& world, int width, int height, Signature& signature) {
    m_width = width;
    m_height = height;
    m_items.clear();
    m_lines.clear();
    m_poses.clear();
    const engine::Camera* camera = world.mainCamera();
    m_background = camera ? camera->background : engine::Color{0.1f, 0.1f, 0.12f, 1};
    // A drawable with no area counts as having no camera, which also keeps the aspect ratio below
    // from dividing by zero.
    m_hasCamera = camera && width > 0 && height > 0;
    // Width takes the upper 32 bits and height the lower, so 800 x 600 and 600 x 800 sign
    // differently. The cast to uint32_t keeps a negative height from spreading its sign into the
    // width's half.
    signature.add(static_cast<uint64_t>(width) << 32 | static_cast<uint32_t>(height));
    signature.add(m_background);
    signature.add(static_cast<uint64_t>(m_hasCamera));
    if (!m_hasCamera) return;

    m_eye = camera->transform().position();
    m_cameraRight = camera->transform().right();
    m_cameraUp = camera->transform().up();
    m_cameraForward = camera->transform().forward();
    m_fovY = camera->verticalFieldOfView(static_cast<float>(width) / static_cast<float>(height));
    m_viewProjection = cameraViewProjection(*camera, width, height);
    signature.add(m_eye), signature.add(m_cameraRight), signature.add(m_cameraUp), signature.add(m_cameraForward);
    signature.add(m_fovY), signature.add(m_pixelRatio);
    signature.add(m_viewProjection.m, 16);

    world.forEachObject([&](const engine::GameObject& object) {
        if (!object.activeInHierarchy()) return;
        // The model matrix is computed at the first enabled MeshRenderer and reused for further
        // ones on the same object; objects without one skip the work.
        bool posed = false;
        Mat4 model;
        for (const auto& component : object.components()) {
            if (component->isDestroyed()) continue;
            if (const auto* renderer = dynamic_cast<const engine::MeshRenderer*>(component.get())) {
                if (!renderer->enabled()) continue;
                if (!posed) {
                    model = modelMatrix(object.transform());
                    posed = true;
                }
                // Depth is measured to the object's origin, not its nearest surface, so large
                // translucent objects that overlap are ordered by their centres.
                const Item item{model, renderer->materialColor(), renderer->mesh, renderer->castShadows,
                                Vec3::distance(m_eye, object.transform().position())};
                m_items.push_back(item);
                m_poses.add(item.model.m, 16);
                signature.add(item.color);
                // Mesh and shadow flag share one number: mesh index 2 with shadows gives 2 * 2 + 1
                // = 5.
                signature.add(static_cast<uint64_t>(meshIndex(item.mesh)) << 1 | (item.castShadows ? 1u : 0u));
            } else if (const auto* line = dynamic_cast<const engine::LineRenderer*>(component.get())) {
                // A single point has no segment to draw, so such a line is left out of both the
                // frame and the signature.
                if (!line->enabled() || line->positionCount() < 2) continue;
                // This is a pointer into the world, not a copy: draw() reads the line's points,
                // width and colour through it, so the world must not change in between.
                m_lines.push_back(line);
                signature.add(line->width);
                signature.add(line->color);
                // m_poses receives the points of all lines as one flat sequence; the count records
                // where one line ends and the next begins.
                signature.add(static_cast<uint64_t>(line->positions().size()));
                for (const Vec3& p : line->positions()) m_poses.add(p);
            }
        }
    });
    m_poses.sign(signature);
}

// Without a shadow framebuffer or items, the result still carries the light's direction, with an
// identity matrix and shadows off.
SceneRenderer::Lighting SceneRenderer::light() const {
    Lighting lighting;
    lighting.toLight = toLight();
    if (!m_shadowFbo || m_items.empty()) return lighting;

    // Fit the light's box around everything drawn, but never so wide that
    // the shadow map's texels grow coarse: a huge floor is only shadowed near
    // the middle of the scene.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const Item& item : m_items) {
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of the corner number choose the sign on each axis: corner 5 (binary
            // 101) is (0.5, -0.5, 0.5). Model matrices may rotate, so all eight corners must be
            // transformed to get the world bounds.
            const Vec3 local{corner & 1 ? 0.5f : -0.5f, corner & 2 ? 0.5f : -0.5f, corner & 4 ? 0.5f : -0.5f};
            const Vec3 p = item.model.transformPoint(local);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
    const Vec3 centre = (lo + hi) * 0.5f;
    // Half the diagonal is the radius of a sphere around the bounds, which fits the light's square
    // view from any direction. A 6 x 2 x 3 box has a diagonal of 7 and so radius 3.5; a flat 100 x
    // 100 floor would need about 70.7 and is held to 40, or 80 units across the map.
    const float radius = std::clamp(Vec3::distance(lo, hi) * 0.5f, 1.0f, 40.0f);
    const Vec3 forward = -lighting.toLight;
    // The cross product is usable because the light's direction is not vertical. A light straight
    // overhead would need another reference axis than up.
    const Vec3 right = Vec3::cross(Vec3::up(), forward).normalized();
    const Vec3 up = Vec3::cross(forward, right);
    // The viewer stands two radii before the centre and the far plane lies at four, so the centre
    // sits at mid-depth. With radius 10, the sphere around the scene covers depths 10 to 30 of a
    // range from 0.1 to 40.
    const Mat4 view = viewFromBasis(centre - forward * (radius * 2.0f), right, up, forward);
    lighting.lightViewProjection = orthographic(-radius, radius, -radius, radius, 0.1f, radius * 4.0f) * view;
    lighting.shadows = true;
    return lighting;
}

// Returns true when the caller must run shadowPass(). The signature is stored before the map is
// drawn, so a caller that skipped the pass after true would leave a stale map marked as current.
bool SceneRenderer::fillInstances(const Lighting& lighting) {
    // Opaque items in scene order (equal depths keep the first drawn, as
    // before), then translucent ones back to front; each as one instance.
    m_ordered.clear();
    m_translucent.clear();
    // The pointers refer to elements of m_items, which prepare() has finished filling; adding
    // items after this point could move them.
    for (const Item& item : m_items) (item.color.a < 0.999f ? m_translucent : m_ordered).push_back(&item);
    // Everything before this index is drawn without blending, everything from it on with blending.
    m_opaque = m_ordered.size();
    std::sort(m_translucent.begin(), m_translucent.end(),
              [](const Item* a, const Item* b) { return a->depth > b->depth; });
    m_ordered.insert(m_ordered.end(), m_translucent.begin(), m_translucent.end());

    // The resize also cuts off a shadow block that the previous frame may have left at the end.
    m_instances.resize(m_ordered.size() * kInstanceFloats);
    float* out = m_instances.data();
    for (const Item* item : m_ordered) {
        std::copy(item->model.m, item->model.m + 16, out);
        normalMatrix(item->model, out + 16);
        out[25] = item->color.r, out[26] = item->color.g, out[27] = item->color.b, out[28] = item->color.a;
        out += kInstanceFloats;
    }
    if (!lighting.shadows) return false;

    // The shadow casters' model matrices after them, mesh by mesh (depth
    // alone does not depend on the order: one draw per mesh).
    const size_t shadowStart = m_instances.size();
    Signature casters;
    casters.add(lighting.lightViewProjection.m, 16);
    for (int mesh = 0; mesh < kMeshes; ++mesh) {
        const size_t first = m_instances.size();
        for (const Item& item : m_items) {
            // Translucent items still cast a full shadow down to alpha 0.5; fainter ones cast
            // none.
            if (!item.castShadows || item.color.a < 0.5f || meshIndex(item.mesh) != mesh) continue;
            m_instances.insert(m_instances.end(), item.model.m, item.model.m + 16);
        }
        // Both values count matrices, not floats. With three casters of mesh 0, none of mesh 1 and
        // two of mesh 2, the runs are {0, 3}, {3, 0} and {3, 2}.
        m_shadowRuns[mesh] = {(first - shadowStart) / 16, (m_instances.size() - first) / 16};
        // Without the counts, the same matrices divided differently among the meshes would sign
        // alike and keep a wrong shadow map.
        casters.add(static_cast<uint64_t>(m_shadowRuns[mesh].count));
    }
    casters.add(m_instances.data() + shadowStart, m_instances.size() - shadowStart);
    // The same casters under the same light make the same shadow map: the
    // one drawn last is still in its texture.
    if (m_shadowMapValid && casters.value() == m_shadowMapSignature) {
        // The casters are not needed when the map is kept, so they are dropped before the upload.
        m_instances.resize(shadowStart);
        return false;
    }
    m_shadowMapSignature = casters.value();
    m_shadowMapValid = true;
    return true;
}

void SceneRenderer::shadowPass(const Lighting& lighting) {
    // This must equal the shadowStart of fillInstances(): the block begins right after the lit
    // instances.
    const size_t shadowStart = m_ordered.size() * kInstanceFloats;
    glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
    m_gl->viewport(0, 0, m_shadowSize, m_shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, which works with the shader's bias
    // against surfaces shadowing themselves.
    polygonOffset(1.5f, 2.0f);
    m_gl->useProgram(m_depthProgram);
    if (!m_depthSent || std::memcmp(lighting.lightViewProjection.m, m_depthLightViewProjection,
                                    sizeof m_depthLightViewProjection)) {
        glUniformMatrix4fv(m_depth.lightViewProjection, 1, GL_FALSE, lighting.lightViewProjection.m);
        std::copy(lighting.lightViewProjection.m, lighting.lightViewProjection.m + 16, m_depthLightViewProjection);
        m_depthSent = true;
    }
    for (int mesh = 0; mesh < kMeshes; ++mesh) {
        const ShadowRun& run = m_shadowRuns[mesh];
        if (run.count == 0) continue;
        GpuMesh& m = m_meshes[mesh];
        m_gl->bindVertexArray(m.shadowVao);
        // In bytes. With 10 lit instances and a run starting at matrix 3, it is (10 * 29 + 3 * 16)
        // * 4 = 1352. The offset therefore moves when the number of lit items changes, even if the
        // casters stay the same.
        const size_t offset = (shadowStart + run.first * 16) * sizeof(float);
        if (offset != m.shadowOffset) {
            // (The instance buffer is bound: draw() uploaded it.)
            for (unsigned c = 0; c < 4; ++c)
                glVertexAttribPointer(kModelAttribute + c, 4, GL_FLOAT, GL_FALSE, 16 * sizeof(float),
                                      reinterpret_cast<void*>(offset + c * 4 * sizeof(float)));
            m.shadowOffset = offset;
        }
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(run.count));
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Runs after any shadowPass() of the frame, since the lit shader samples the map. Neighbours with
// the same mesh are grouped as they stand, without sorting by mesh: cube, cube, sphere, cube makes
// three draws.
void SceneRenderer::drawItems(const Lighting& lighting) {
    m_gl->useProgram(m_litProgram);
    // Uniforms keep their values in the program: only changed ones are sent.
    LitValues values;
    std::copy(m_viewProjection.m, m_viewProjection.m + 16, values.viewProjection);
    std::copy(lighting.lightViewProjection.m, lighting.lightViewProjection.m + 16, values.lightViewProjection);
    values.eye[0] = m_eye.x, values.eye[1] = m_eye.y, values.eye[2] = m_eye.z;
    values.shadows = lighting.shadows ? 1 : 0;
    if (!m_litSent || std::memcmp(values.viewProjection, m_litValues.viewProjection, sizeof values.viewProjection))
        glUniformMatrix4fv(m_lit.viewProjection, 1, GL_FALSE, values.viewProjection);
    if (!m_litSent ||
        std::memcmp(values.lightViewProjection, m_litValues.lightViewProjection, sizeof values.lightViewProjection))
        glUniformMatrix4fv(m_lit.lightViewProjection, 1, GL_FALSE, values.lightViewProjection);
    if (!m_litSent || std::memcmp(values.eye, m_litValues.eye, sizeof values.eye))
        glUniform3f(m_lit.eye, m_eye.x, m_eye.y, m_eye.z);
    if (!m_litSent || values.shadows != m_litValues.shadows) glUniform1i(m_lit.shadows, values.shadows);
    m_litValues = values;
    m_litSent = true;

    // One draw per run of neighbours with the same mesh.
    size_t run = 0;
    auto drawRuns = [&](size_t begin, size_t end) {
        for (size_t first = begin; first < end; ++run) {
            size_t last = first + 1;
            while (last < end && m_ordered[last]->mesh == m_ordered[first]->mesh) ++last;
            const int mesh = meshIndex(m_ordered[first]->mesh);
            bindRun(run, mesh, first);
            glDrawElementsInstanced(GL_TRIANGLES, m_meshes[mesh].indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(last - first));
            first = last;
        }
    };
    drawRuns(0, m_opaque);  // (blending is off between frames)
    if (m_opaque == m_ordered.size()) return;
    glEnable(GL_BLEND);
    m_gl->blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Translucent items are still tested against the opaque depth but do not write their own, so
    // one does not cut away another behind it.
    glDepthMask(GL_FALSE);
    drawRuns(m_opaque, m_ordered.size());
    // Depth writes must be back on for the lines' colour and for the next frame's glClear, which
    // the depth mask also governs.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Expects run numbers to count up from 0 within a frame: the array grows by one entry at a time,
// and only that newest entry gets a vertex array made for it.
void SceneRenderer::bindRun(size_t run, int mesh, size_t first) {
    if (run >= m_runs.size()) {
        m_runs.resize(run + 1);
        glGenVertexArrays(1, &m_runs[run].vao);
    }
    RunArray& r = m_runs[run];
    m_gl->bindVertexArray(r.vao);
    if (r.mesh == mesh && r.first == first) return;
    // The run starts elsewhere or draws another mesh (another scene, an
    // object more or less): point its vertex array anew. The instance buffer
    // is bound (draw() uploaded it).
    const GpuMesh& m = m_meshes[mesh];
    if (r.mesh != mesh) {
        // Rebinding the element buffer while r.vao is bound replaces the one that array remembers.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
        // Position and normal were just pointed at the mesh's buffer; the instance buffer has to
        // be bound again before the per-instance pointers below, which record the current binding.
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        // Eight locations from 2 to 9: four model columns, three normal matrix columns and the
        // colour.
        for (unsigned a = kModelAttribute; a < kModelAttribute + 8; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
    }
    r.mesh = mesh;
    r.first = first;
    const GLsizei stride = static_cast<GLsizei>(kInstanceFloats * sizeof(float));
    const size_t base = first * kInstanceFloats;
    // Gives the byte offset of a field in the run's first instance. For first = 3 the base is 87
    // floats, so the colour lies at (87 + 25) * 4 = 448 bytes. Starting the pointers there takes
    // the place of a base instance in the draw call.
    const auto at = [&](size_t floats) { return reinterpret_cast<void*>((base + floats) * sizeof(float)); };
    for (unsigned c = 0; c < 4; ++c)
        glVertexAttribPointer(kModelAttribute + c, 4, GL_FLOAT, GL_FALSE, stride, at(c * 4));
    for (unsigned c = 0; c < 3; ++c)
        glVertexAttribPointer(kModelAttribute + 4 + c, 3, GL_FLOAT, GL_FALSE, stride, at(16 + c * 3));
    glVertexAttribPointer(kModelAttribute + 7, 4, GL_FLOAT, GL_FALSE, stride, at(25));
}

// Works in two steps: all ribbons are built on the CPU from the camera kept by prepare(), then
// uploaded once and drawn line by line. It changes blending and polygon offset and switches both
// off again at the end.
void SceneRenderer::drawLines() {
    const Vec3 eye = m_eye;
    const Vec3 camRight = m_cameraRight, camUp = m_cameraUp;
    const Vec3 camForward = m_cameraForward;
    const float fovY = m_fovY;
    const int height = m_height;

    // Every line's two ribbons (its outline, then its colour) into one
    // buffer, uploaded once; each ribbon is one draw of its part.
    m_lineVertices.clear();
    m_ribbons.clear();
    auto push = [&](const Vec3& p) { m_lineVertices.insert(m_lineVertices.end(), {p.x, p.y, p.z}); };
    // A ribbon through the points, `half(point)` wide on each side.
    auto ribbon = [&](const std::vector<Vec3>& points, auto&& half) {
        const size_t first = m_lineVertices.size() / 3;
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const Vec3 a = points[i], b = points[i + 1];
            const Vec3 along = b - a;
            // Points closer than a millionth of a unit give no reliable direction, so the segment
            // is skipped.
            if (along.lengthSquared() < 1e-12f) continue;
            // The ribbon's width lies across the segment and across the view.
            Vec3 side = Vec3::cross(along, eye - (a + b) * 0.5f).normalized();
            // A segment that points at the eye has no usable cross product; the camera's right
            // keeps its width in view.
            if (side.lengthSquared() < 0.5f) side = camRight;
            // The half width is taken at each end separately, so a ribbon can widen or narrow
            // along a segment.
            const Vec3 sa = side * half(a), sb = side * half(b);
            for (const Vec3& p : {a - sa, a + sa, b + sb, a - sa, b + sb, b - sb}) push(p);
        }
        // Round joints, so that a bounce shows no notch.
        const int fan = 12;
        // Only inner points get a joint, a disc of 12 triangles facing the camera. A line of three
        // distinct points thus makes 2 * 6 + 36 = 48 vertices.
        for (size_t i = 1; i + 1 < points.size(); ++i) {
            const float r = half(points[i]);
            for (int k = 0; k < fan; ++k) {
                const float a0 = 2 * engine::kPi * static_cast<float>(k) / fan;
                const float a1 = 2 * engine::kPi * static_cast<float>(k + 1) / fan;
                push(points[i]);
                push(points[i] + (camRight * std::cos(a0) + camUp * std::sin(a0)) * r);
                push(points[i] + (camRight * std::cos(a1) + camUp * std::sin(a1)) * r);
            }
        }
        // A ribbon is recorded even when it is empty, because the drawing loop finds line i's pair
        // at 2 * i and 2 * i + 1.
        m_ribbons.push_back({first, m_lineVertices.size() / 3 - first});
    };
    for (const engine::LineRenderer* line : m_lines) {
        const std::vector<Vec3>& points = line->positions();
        // A negative width counts as zero, and half of the width goes to each side.
        const float own = std::max(line->width, 0.0f) * 0.5f;
        // Distance along the view direction rather than straight to the eye, since perspective
        // size depends on the former.
        const auto depth = [&](const Vec3& p) { return Vec3::dot(p - eye, camForward); };
        const auto core = [&](const Vec3& p) {
            return lineLook::coreHalfWidth(own, depth(p), fovY, height, m_pixelRatio);
        };
        ribbon(points, [&](const Vec3& p) {
            return core(p) + lineLook::outlineWidth(depth(p), fovY, height, m_pixelRatio);
        });
        ribbon(points, core);
    }
    if (m_lineVertices.empty()) return;

    m_gl->useProgram(m_flatProgram);
    glUniformMatrix4fv(m_flat.viewProjection, 1, GL_FALSE, m_viewProjection.m);
    m_gl->bindVertexArray(m_lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_lineVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_lineVertices.size() * sizeof(float)),
                 m_lineVertices.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    m_gl->blendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Lines draw over what they lie on (the floor) without z-fighting.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the ribbons towards the viewer, the opposite of the shadow pass.
    polygonOffset(-1.0f, -4.0f);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const engine::LineRenderer& line = *m_lines[i];
        const Ribbon& outline = m_ribbons[2 * i];
        const Ribbon& colour = m_ribbons[2 * i + 1];
        // A dark outline under the line's colour (LineLook.h), drawn first
        // and without depth, so that the colour lies on it.
        if (outline.count > 0) {
            // The outline takes the line's own alpha, so both fade together.
            setColor(m_flat.color, {lineLook::kOutline.r, lineLook::kOutline.g, lineLook::kOutline.b, line.color.a});
            glDepthMask(GL_FALSE);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(outline.first), static_cast<GLsizei>(outline.count));
            glDepthMask(GL_TRUE);
        }
        if (colour.count > 0) {
            setColor(m_flat.color, line.color);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(colour.first), static_cast<GLsizei>(colour.count));
        }
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_BLEND);
}

// Skips the GL call when the values are those last sent. This relies on no other code calling
// glPolygonOffset; draw() sets m_stateSet before the passes, and the zeros in m_polygonOffset
// match GL's initial state.
void SceneRenderer::polygonOffset(float factor, float units) {
    if (m_stateSet && factor == m_polygonOffset[0] && units == m_polygonOffset[1]) return;
    glPolygonOffset(factor, units);
    m_polygonOffset[0] = factor, m_polygonOffset[1] = units;
}

// Needs init() and a prepare() for the current world first. Without a camera it stops after the
// clear, so the items and lines are not touched.
void SceneRenderer::draw(GlState& gl) {
    // (Scissor test, face culling and blending are off and the default
    // framebuffer bound between frames: FramePainter.h.)
    m_gl = &gl;
    gl.viewport(0, 0, m_width, m_height);
    const float clear[4] = {m_background.r, m_background.g, m_background.b, 1.0f};
    if (!m_stateSet || std::memcmp(clear, m_clearColor, sizeof clear)) {
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        std::copy(clear, clear + 4, m_clearColor);
    }
    // Set only after the comparison above, so that the first frame sends its clear colour even if
    // it equals the zeros in m_clearColor.
    m_stateSet = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // (depth writes are on between frames)
    if (!m_hasCamera) return;

    glEnable(GL_DEPTH_TEST);
    const Lighting lighting = light();
    // Must come before the upload, as it builds the array that is uploaded and decides whether the
    // casters are part of it.
    const bool drawShadowMap = fillInstances(lighting);
    if (!m_instances.empty()) {
        // Every instance of the frame, lit and shadow pass, in one upload.
        glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
        // Respecifying the data keeps the same buffer object, so the pointers stored in the vertex
        // arrays stay usable from frame to frame.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instances.size() * sizeof(float)),
                     m_instances.data(), GL_STREAM_DRAW);
    }
    if (drawShadowMap) {
        shadowPass(lighting);
        // shadowPass() left the viewport at the shadow map's size.
        gl.viewport(0, 0, m_width, m_height);
    }
    // Meshes come before lines, so that the ribbons are tested against the depth of the opaque
    // items and blend over what is already drawn.
    drawItems(lighting);
    drawLines();
    glDisable(GL_DEPTH_TEST);
}

}  // namespace frontend
