# Renders a quick look at built models (not part of the build):
#   blender -b --factory-startup --python tools/models/preview.py -- <out.png> <model.glb> ...
# The models stand in a row on a grey ground, seen from the front-left
# three-quarter view, lit by a sun and the sky; Cycles on the CPU, few samples.

import math
import sys

import numpy

if not hasattr(numpy, "bool"):
    numpy.bool = bool  # Debian's numpy dropped the alias the importer uses

import bpy  # noqa: E402
from mathutils import Vector  # noqa: E402

args = sys.argv[sys.argv.index("--") + 1 :]
out, files = args[0], args[1:]
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene

x = 0.0
lo, hi = Vector((1e9, 1e9, 1e9)), Vector((-1e9, -1e9, -1e9))
for f in files:
    before = set(bpy.data.objects)
    bpy.ops.import_scene.gltf(filepath=f)
    new = [o for o in bpy.data.objects if o not in before]
    for o in new:
        o.animation_data_clear()  # show the rest pose
        if o.name.startswith("COL"):
            o.hide_render = True
    meshes = [o for o in new if o.type == "MESH" and not o.name.startswith("COL")]
    bpy.context.view_layer.update()
    pts = [o.matrix_world @ Vector(c) for o in meshes for c in o.bound_box]
    minx = min(p.x for p in pts)
    maxx = max(p.x for p in pts)
    roots = [o for o in new if o.parent is None or o.parent not in new]
    for o in roots:
        o.location.x += x - minx
    bpy.context.view_layer.update()
    pts = [o.matrix_world @ Vector(c) for o in meshes for c in o.bound_box]
    for p in pts:
        lo = Vector(map(min, lo, p))
        hi = Vector(map(max, hi, p))
    x += (maxx - minx) + 1.0

bpy.ops.mesh.primitive_plane_add(size=400, location=(0, 0, 0))
ground = bpy.context.object
gm = bpy.data.materials.new("ground")
gm.use_nodes = True
gm.node_tree.nodes["Principled BSDF"].inputs["Base Color"].default_value = (0.35, 0.37, 0.36, 1)
ground.data.materials.append(gm)

centre = (lo + hi) / 2
size = max(hi.x - lo.x, hi.y - lo.y, (hi.z - lo.z) * 1.6)
cam_data = bpy.data.cameras.new("cam")
cam_data.lens = 50
cam = bpy.data.objects.new("cam", cam_data)
scene.collection.objects.link(cam)
view = Vector((0.75, -1.0, 0.55)).normalized()
cam.location = centre + view * size * 1.9
cam.rotation_euler = (centre - cam.location).to_track_quat("-Z", "Y").to_euler()
scene.camera = cam

sun_data = bpy.data.lights.new("sun", "SUN")
sun_data.energy = 3.5
sun = bpy.data.objects.new("sun", sun_data)
sun.rotation_euler = (math.radians(50), 0, math.radians(30))
scene.collection.objects.link(sun)
world = bpy.data.worlds.new("sky")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.55, 0.7, 0.9, 1)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 0.8
scene.world = world

scene.render.engine = "CYCLES"
scene.cycles.samples = 24
scene.cycles.use_denoising = False
scene.render.resolution_x = 960
scene.render.resolution_y = 540
scene.render.filepath = out
bpy.ops.render.render(write_still=True)
