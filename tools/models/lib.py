# Shared helpers for the model scripts: a model is a set of named nodes, each
# node one Blender object whose mesh is merged from primitives (boxes,
# cylinders, spheres, extruded profiles) with their modifiers (bevel, array,
# mirror) applied. After building, ambient occlusion is ray-cast into a
# corner colour layer (exported as COLOR_0), the triangle budget is checked
# and the scene is written as glTF binary.
#
# Blender space: Z up, the model's front faces -Y, the driver's left is +X.
# Everything here is deterministic: no randomness without a fixed seed, no
# clocks, and data is created in a fixed order so names never get suffixes.

import math
import os
import random
import sys

import bmesh
import bpy
from mathutils import Matrix, Vector
from mathutils.bvhtree import BVHTree

# Triangle budgets per kind of model (drawn triangles, colliders excluded).
BUDGETS = {
    "bus": 1500,
    "car": 400,
    "building": 300,
    "person": 250,
    "tree": 100,
    "prop": 150,
    "crowd": 300,
}

# The palette (sRGB hex). Scripts name colours from here so the kit stays
# consistent; docs/art.md lists the same table.
PALETTE = {
    "asphalt": "3B3E43",
    "asphalt_dark": "2E3034",
    "marking": "F2F2EE",
    "marking_yellow": "F2C230",
    "kerb": "B9B6AE",
    "pavement": "A8A49B",
    "grass": "6DAA45",
    "snow": "F3F7FB",
    "ice": "D8E6F0",
    "glass": "22313F",
    "glass_lit": "FFE7A8",
    "tyre": "1D1D1F",
    "rim": "B9BEC5",
    "trim": "2F3237",
    "chrome": "C9CDD2",
    "headlight": "FFF3D1",
    "taillight": "E3262B",
    "indicator": "F59A1B",
    "bus_red": "D23C2C",
    "school_yellow": "F3B21B",
    "coach_white": "F2F3F0",
    "coach_blue": "2458A8",
    "minibus_teal": "23988A",
    "hatch_orange": "EE7F2A",
    "sedan_blue": "3567A6",
    "police_blue": "1E4D9B",
    "lamp_blue": "2F7BFF",
    "lamp_red": "FF2A2A",
    "lamp_amber": "FFB21E",
    "lamp_green": "2BE36B",
    "white": "F4F4F1",
    "black": "1E1E20",
    "skin_light": "F1C7A5",
    "skin_mid": "C98E62",
    "skin_dark": "7A4E33",
    "hair_dark": "2B2220",
    "hair_brown": "6B4428",
    "hair_blond": "D9B26A",
    "porter_maroon": "7C2335",
    "porter_gold": "D9A92B",
    "shirt_teal": "2A9D8F",
    "shirt_coral": "E76F51",
    "shirt_purple": "6D4C9F",
    "trousers_navy": "2A3550",
    "trousers_khaki": "B49B6E",
    "trousers_grey": "5C6068",
    "shoe": "2A2420",
    "suitcase": "2F6E9E",
    "wall_cream": "EDE3C8",
    "wall_brick": "B5553C",
    "wall_blue": "9EC1D9",
    "wall_mint": "A8D5BA",
    "wall_sand": "D9C3A0",
    "wall_grey": "C9CCCF",
    "roof_tile": "8A3B2C",
    "roof_slate": "545B64",
    "roof_flat": "7D8086",
    "door_wood": "7A4B2A",
    "frame_white": "F7F7F4",
    "awning_red": "D6453D",
    "awning_white": "F5F2EA",
    "academy_green": "2E8B57",
    "academy_white": "F5F6F2",
    "sign_blue": "2466B8",
    "metal": "8C939B",
    "metal_dark": "4A4F55",
    "wood": "9A6B3F",
    "bark": "6B4A2B",
    "leaf": "3F8E3A",
    "leaf_dark": "2D6B33",
    "leaf_light": "6BB04A",
    "pine": "2F6B4A",
    "cone_orange": "F2661B",
    "barrier_red": "D62828",
    "kerb_red": "D62828",
    "kerb_white": "F4F4F1",
    "armco": "BFC4CA",
    "arch_blue": "2458A8",
    "checker_black": "1E1E20",
    "ramp_yellow": "F2C230",
    "seat_blue": "2F6EB5",
    "concrete": "A9A7A0",
    "turbine_white": "E9ECEF",
}


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def colour(name_or_hex):
    h = PALETTE.get(name_or_hex, name_or_hex)
    return tuple(srgb_to_linear(int(h[i : i + 2], 16) / 255.0) for i in (0, 2, 4))


def out_dir():
    argv = sys.argv
    args = argv[argv.index("--") + 1 :] if "--" in argv else []
    if not args:
        raise SystemExit("usage: blender -b --factory-startup --python <script> -- <outdir> [model ...]")
    os.makedirs(args[0], exist_ok=True)
    return args[0], set(args[1:])


# ---------------------------------------------------------------- materials


class Materials:
    """Materials of one model, created on first use under their own name."""

    def __init__(self):
        self.by_name = {}

    def get(self, name, col=None, rough=0.6, metal=0.0, emit=0.0):
        if name in self.by_name:
            return self.by_name[name]
        m = bpy.data.materials.new(name)
        m.use_nodes = True
        bsdf = m.node_tree.nodes["Principled BSDF"]
        rgb = colour(col if col is not None else name)
        bsdf.inputs["Base Color"].default_value = (*rgb, 1.0)
        bsdf.inputs["Roughness"].default_value = rough
        bsdf.inputs["Metallic"].default_value = metal
        # Blender's defaults, so the exporter writes plain metallic-roughness
        # without the specular and ior extensions
        bsdf.inputs["Specular"].default_value = 0.5
        bsdf.inputs["IOR"].default_value = 1.5
        if emit > 0:
            bsdf.inputs["Emission"].default_value = (*rgb, 1.0)
            bsdf.inputs["Emission Strength"].default_value = emit
        m.use_backface_culling = True  # exported as single-sided
        m.diffuse_color = (*rgb, 1.0)
        m.roughness = rough
        self.by_name[name] = m
        return m


# --------------------------------------------------------------- primitives
# Each returns a new bmesh centred on the origin; parts place them.


def bm_box(sx, sy, sz):
    bm = bmesh.new()
    bmesh.ops.create_cube(bm, size=1.0)
    bmesh.ops.scale(bm, vec=(sx, sy, sz), verts=bm.verts)
    return bm


def bm_cylinder(radius, depth, segments=12, axis="Z", radius_top=None, caps=True):
    bm = bmesh.new()
    bmesh.ops.create_cone(
        bm,
        cap_ends=caps,
        cap_tris=False,
        segments=segments,
        radius1=radius,
        radius2=radius if radius_top is None else radius_top,
        depth=depth,
    )
    _orient(bm, axis)
    return bm


def bm_sphere(radius, segments=8, rings=5):
    bm = bmesh.new()
    bmesh.ops.create_uvsphere(bm, u_segments=segments, v_segments=rings, radius=radius)
    return bm


def bm_ico(radius, subdiv=1):
    bm = bmesh.new()
    bmesh.ops.create_icosphere(bm, subdivisions=subdiv, radius=radius)
    return bm


def bm_profile(points, width, axis="X", taper=None, bevel_above=None):
    """A 2D outline (counter-clockwise (a, b) pairs in the plane across
    `axis`) extruded `width` along `axis`, centred. For axis X the points are
    (y, z). `taper` = (z_from, factor) narrows vertices above z_from.
    `bevel_above` marks the outline edges above that height for a weighted
    bevel (add(..., bevel_weighted=True)), so only the visible top rounds."""
    bm = bmesh.new()
    half = width / 2.0
    left = [bm.verts.new((half, a, b)) for a, b in points]
    right = [bm.verts.new((-half, a, b)) for a, b in points]
    bm.faces.new(left)
    bm.faces.new(list(reversed(right)))
    n = len(points)
    for i in range(n):
        j = (i + 1) % n
        bm.faces.new((left[j], left[i], right[i], right[j]))
    bm.normal_update()
    bmesh.ops.recalc_face_normals(bm, faces=bm.faces)
    if bevel_above is not None:
        bw = bm.edges.layers.bevel_weight.verify()
        for e in bm.edges:
            a, b = e.verts
            if a.co.z > bevel_above and b.co.z > bevel_above and abs(a.co.x - b.co.x) < 1e-6:
                e[bw] = 1.0
    if taper is not None:
        z0, f = taper
        for v in bm.verts:
            if v.co.z > z0 + 1e-6:
                v.co.x *= f
    if axis == "Y":
        # the outline's first coordinate becomes x
        bmesh.ops.rotate(bm, verts=bm.verts, cent=(0, 0, 0), matrix=Matrix.Rotation(-math.pi / 2, 3, "Z"))
    return bm


def bm_plane(sx, sy):
    bm = bmesh.new()
    vs = [bm.verts.new((x * sx / 2, y * sy / 2, 0)) for x, y in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    bm.faces.new(vs)
    return bm


def bm_plate(sa, sb, facing="-Y"):
    """A single quad of size sa x sb facing the given axis (-Y front, +Y
    back, +X/-X sides, +Z up): lights, windows, markings."""
    bm = bm_plane(sa, sb)
    rots = {
        "+Z": None,
        "-Y": Matrix.Rotation(math.pi / 2, 3, "X"),
        "+Y": Matrix.Rotation(-math.pi / 2, 3, "X"),
        "+X": Matrix.Rotation(math.pi / 2, 3, "Y") @ Matrix.Rotation(math.pi / 2, 3, "Z"),
        "-X": Matrix.Rotation(-math.pi / 2, 3, "Y") @ Matrix.Rotation(math.pi / 2, 3, "Z"),
    }
    if rots[facing] is not None:
        bmesh.ops.rotate(bm, verts=bm.verts, cent=(0, 0, 0), matrix=rots[facing])
    return bm


def bm_disc(radius, segments=8, sign=1):
    """A flat n-gon across the X axis facing +X (sign 1) or -X: a wheel rim."""
    bm = bmesh.new()
    vs = []
    for i in range(segments):
        a = 2 * math.pi * (i + 0.5) / segments
        vs.append(bm.verts.new((0, radius * math.cos(a), radius * math.sin(a))))
    if sign < 0:
        vs.reverse()
    bm.faces.new(vs)
    return bm


def bm_poly(points, z=0.0):
    """A flat polygon (x, y) facing up."""
    bm = bmesh.new()
    bm.faces.new([bm.verts.new((x, y, z)) for x, y in points])
    bm.normal_update()
    return bm


def _orient(bm, axis):
    if axis == "X":
        bmesh.ops.rotate(bm, verts=bm.verts, cent=(0, 0, 0), matrix=Matrix.Rotation(math.pi / 2, 3, "Y"))
    elif axis == "Y":
        bmesh.ops.rotate(bm, verts=bm.verts, cent=(0, 0, 0), matrix=Matrix.Rotation(math.pi / 2, 3, "X"))


# -------------------------------------------------------------------- model


class Node:
    def __init__(self, model, name, origin, parent):
        self.model = model
        self.name = name
        self.origin = Vector(origin)
        self.parent = parent
        self.bm = bmesh.new()
        self.mats = []
        self.obj = None

    def mat_index(self, mat):
        if mat not in self.mats:
            self.mats.append(mat)
        return self.mats.index(mat)


class Model:
    def __init__(self, name, kind, ao=True, ao_distance=1.2, ao_ground=True, flat=False, out_of_reach=False):
        """`flat` models lie on the ground (road pieces, markings) and carry
        no collider; `out_of_reach` ones stand where no vehicle can touch them
        (behind the track's walls, up on a tower) and need none either; every
        other model must have one."""
        purge()
        self.flat = flat
        self.out_of_reach = out_of_reach
        self.name = name
        self.kind = kind
        self.mats = Materials()
        self.nodes = {}
        self.order = []
        self.ao = ao
        self.ao_distance = ao_distance
        self.ao_ground = ao_ground
        self.colliders = []
        self.anims = []

    # nodes and materials
    def node(self, name, origin=(0, 0, 0), parent=None):
        if name not in self.nodes:
            p = self.nodes[parent] if parent else None
            self.nodes[name] = Node(self, name, origin, p)
            self.order.append(name)
        return self.nodes[name]

    def mat(self, name, col=None, rough=0.6, metal=0.0, emit=0.0):
        return self.mats.get(name, col, rough, metal, emit)

    # parts: a primitive bmesh placed (world space) into a node
    def add(
        self,
        node,
        bm,
        mat,
        loc=(0, 0, 0),
        rot=(0, 0, 0),
        bevel=0.0,
        bevel_segments=1,
        bevel_weighted=False,
        array=None,
        mirror_x=False,
        mirror_y=False,
        smooth=False,
    ):
        """Adds a part. `array` is a list of (count, (dx, dy, dz)) applied in
        order; mirror_x/y mirror about the model's centre planes. Modifiers
        are applied through Blender's own bevel, array and mirror."""
        n = self.node(node) if isinstance(node, str) else node
        if isinstance(mat, str):
            mat = self.mat(mat)
        m = Matrix.Translation(Vector(loc)) @ _euler(rot).to_4x4()
        bm.transform(m)
        mesh = bpy.data.meshes.new("part")
        bm.to_mesh(mesh)
        bm.free()
        if bevel > 0 or array or mirror_x or mirror_y:
            obj = bpy.data.objects.new("part", mesh)
            bpy.context.scene.collection.objects.link(obj)
            if bevel > 0:
                b = obj.modifiers.new("bevel", "BEVEL")
                b.width = bevel
                b.segments = bevel_segments
                if bevel_weighted:
                    b.limit_method = "WEIGHT"
                else:
                    b.limit_method = "ANGLE"
                    b.angle_limit = math.radians(50)
                b.harden_normals = False
            for count, off in array or []:
                a = obj.modifiers.new("array", "ARRAY")
                a.count = count
                a.use_relative_offset = False
                a.use_constant_offset = True
                a.constant_offset_displace = off
            if mirror_x or mirror_y:
                mm = obj.modifiers.new("mirror", "MIRROR")
                mm.use_axis = (mirror_x, mirror_y, False)
                mm.use_clip = False
                mm.use_mirror_merge = False
            dg = bpy.context.evaluated_depsgraph_get()
            applied = bpy.data.meshes.new_from_object(obj.evaluated_get(dg))
            bpy.data.objects.remove(obj)
            bpy.data.meshes.remove(mesh)
            mesh = applied
        idx = n.mat_index(mat)
        mesh.transform(Matrix.Translation(-n.origin))
        for p in mesh.polygons:
            p.material_index = idx
            p.use_smooth = smooth
        n.bm.from_mesh(mesh)
        bpy.data.meshes.remove(mesh)
        return n

    def box(self, node, size, loc, mat, **kw):
        return self.add(node, bm_box(*size), mat, loc, **kw)

    def plate(self, node, size, loc, mat, facing="-Y", **kw):
        return self.add(node, bm_plate(size[0], size[1], facing), mat, loc, **kw)

    def cyl(self, node, radius, depth, loc, mat, segments=12, axis="Z", radius_top=None, **kw):
        return self.add(node, bm_cylinder(radius, depth, segments, axis, radius_top), mat, loc, **kw)

    def collider(self, name, size, loc, rot=(0, 0, 0)):
        """A COL_ box: the node's mesh bounds in its own space (rotation kept on the node)."""
        self.colliders.append(("COL_" + name, size, loc, rot))

    def hull(self, name, bm, loc=(0, 0, 0)):
        self.colliders.append(("COLH_" + name, bm, loc, None))

    # building the Blender objects
    def _realise(self):
        for name in self.order:
            n = self.nodes[name]
            mesh = bpy.data.meshes.new(name)
            n.bm.to_mesh(mesh)
            n.bm.free()
            for m in n.mats:
                mesh.materials.append(m)
            mesh.use_auto_smooth = True
            mesh.auto_smooth_angle = math.radians(40)
            obj = bpy.data.objects.new(name, mesh)
            bpy.context.scene.collection.objects.link(obj)
            if n.parent is not None:
                obj.parent = n.parent.obj
                obj.location = n.origin - n.parent.origin
            else:
                obj.location = n.origin
            n.obj = obj
        for name, shape, loc, rot in self.colliders:
            if name.startswith("COLH_"):
                bm = shape
            else:
                bm = bm_box(*shape)
            mesh = bpy.data.meshes.new(name)
            bm.to_mesh(mesh)
            bm.free()
            obj = bpy.data.objects.new(name, mesh)
            bpy.context.scene.collection.objects.link(obj)
            obj.location = loc
            if rot is not None:
                obj.rotation_euler = [math.radians(r) for r in rot]

    def triangles(self):
        total = 0
        for name in self.order:
            mesh = self.nodes[name].obj.data
            mesh.calc_loop_triangles()
            total += len(mesh.loop_triangles)
            if os.environ.get("MODELS_DEBUG"):
                print("  ", name, len(mesh.loop_triangles))
        return total

    # animation: keys = {node: [(frame, (rx, ry, rz) degrees[, (x, y, z) location])]}
    def animation(self, track, keys, linear=False):
        self.anims.append((track, keys, linear))

    def _animate(self):
        scene = bpy.context.scene
        scene.render.fps = 24
        scene.frame_start = 0
        end = 0
        for track, keys, linear in self.anims:
            for node, frames in keys.items():
                obj = self.nodes[node].obj
                base_loc = obj.location.copy()
                ad = obj.animation_data or obj.animation_data_create()
                act = bpy.data.actions.new(f"{node}_{track}")
                ad.action = act
                for f in frames:
                    frame, r = f[0], f[1]
                    obj.rotation_euler = [math.radians(a) for a in r]
                    obj.keyframe_insert("rotation_euler", frame=frame)
                    if len(f) > 2:
                        obj.location = base_loc + Vector(f[2])
                        obj.keyframe_insert("location", frame=frame)
                    end = max(end, frame)
                for fc in act.fcurves:
                    for kp in fc.keyframe_points:
                        kp.interpolation = "LINEAR" if linear else "BEZIER"
                ad.action = None
                obj.rotation_euler = (0, 0, 0)
                obj.location = base_loc
                t = ad.nla_tracks.new()
                t.name = track
                strip = t.strips.new(track, int(act.frame_range[0]), act)
                strip.name = track
                # tracks muted so the nodes export at rest; the exporter
                # still gathers their actions as animations
                t.mute = True
        scene.frame_end = max(end, 1)

    def _bake_ao(self):
        """Ambient occlusion per face corner: a fixed set of hemisphere rays
        against the whole model (and the ground plane), stored as a linear
        colour layer that multiplies the base colour."""
        objs = [self.nodes[n].obj for n in self.order]
        verts, polys = [], []
        for obj in objs:
            mw = obj.matrix_world
            base = len(verts)
            verts.extend(mw @ v.co for v in obj.data.vertices)
            polys.extend([base + i for i in p.vertices] for p in obj.data.polygons)
        if self.ao_ground:
            base = len(verts)
            g = 60.0
            verts.extend(Vector(v) for v in ((-g, -g, 0), (g, -g, 0), (g, g, 0), (-g, g, 0)))
            polys.append([base, base + 1, base + 2, base + 3])
        tree = BVHTree.FromPolygons(verts, polys, epsilon=0.0)
        dirs = _hemisphere(14)
        dist = self.ao_distance
        for obj in objs:
            mesh = obj.data
            mesh.calc_normals_split()
            mw = obj.matrix_world
            nm = mw.to_3x3().inverted_safe().transposed()
            layer = mesh.color_attributes.new("AO", "FLOAT_COLOR", "CORNER")
            cache = {}
            values = []
            for loop in mesh.loops:
                p = mw @ mesh.vertices[loop.vertex_index].co
                nrm = (nm @ loop.normal).normalized()
                key = (round(p.x, 4), round(p.y, 4), round(p.z, 4), round(nrm.x, 2), round(nrm.y, 2), round(nrm.z, 2))
                ao = cache.get(key)
                if ao is None:
                    ao = _occlusion(tree, p, nrm, dirs, dist)
                    cache[key] = ao
                values.extend((ao, ao, ao, 1.0))
            layer.data.foreach_set("color", values)
            mesh.color_attributes.active_color = layer
            mesh.color_attributes.render_color_index = 0

    def export(self, outdir):
        self._realise()
        tris = self.triangles()
        budget = BUDGETS[self.kind]
        if tris > budget:
            raise SystemExit(f"{self.name}: {tris} triangles, over the {self.kind} budget of {budget}")
        if not self.colliders and not self.flat and not self.out_of_reach:
            raise SystemExit(f"{self.name}: a solid model needs a COL_ or COLH_ collider")
        if self.ao:
            self._bake_ao()
        if self.anims:
            self._animate()
        path = os.path.join(outdir, self.name + ".glb")
        bpy.ops.export_scene.gltf(
            filepath=path,
            export_format="GLB",
            export_apply=True,
            export_yup=True,
            export_colors=self.ao,
            export_attributes=False,
            export_texcoords=False,
            export_normals=True,
            export_tangents=False,
            export_materials="EXPORT",
            export_cameras=False,
            export_lights=False,
            export_extras=False,
            export_animations=bool(self.anims),
            export_nla_strips=True,
            export_force_sampling=True,
            export_frame_range=False,
            export_def_bones=False,
            export_skins=False,
            export_morph=False,
            use_selection=False,
        )
        nodes = " ".join(self.order + [c[0] for c in self.colliders])
        anims = ",".join(dict.fromkeys(a[0] for a in self.anims))
        print(f"MODEL {self.name} {self.kind} {tris} {budget} {len(self.mats.by_name)} [{anims}] {nodes}")
        return tris


def _euler(rot):
    from mathutils import Euler

    return Euler([math.radians(a) for a in rot], "XYZ").to_matrix()


def _hemisphere(n):
    """n fixed cosine-weighted directions about +Z (a spiral, no randomness)."""
    out = []
    golden = math.pi * (3.0 - math.sqrt(5.0))
    for i in range(n):
        r = math.sqrt((i + 0.5) / n)
        a = i * golden
        x, y = r * math.cos(a), r * math.sin(a)
        out.append(Vector((x, y, math.sqrt(max(0.0, 1.0 - x * x - y * y)))))
    return out


def _occlusion(tree, p, nrm, dirs, dist):
    up = Vector((0, 0, 1)) if abs(nrm.z) < 0.9 else Vector((1, 0, 0))
    t = nrm.cross(up).normalized()
    b = nrm.cross(t)
    origin = p + nrm * 0.004
    occ = 0.0
    for d in dirs:
        w = t * d.x + b * d.y + nrm * d.z
        hit = tree.ray_cast(origin, w, dist)
        if hit[0] is not None:
            occ += 1.0 - (hit[3] / dist) * 0.5
    ao = 1.0 - 0.75 * occ / len(dirs)
    # quantise so tiny float differences never reach the file
    return round(max(0.3, ao), 3)


def purge():
    for coll in (bpy.data.objects, bpy.data.meshes, bpy.data.materials, bpy.data.actions, bpy.data.cameras, bpy.data.lights):
        for item in list(coll):
            coll.remove(item)


def run(builders):
    """Runs the model builders of a script: each is a function(outdir) that
    builds and exports one model; names on the command line pick a subset."""
    outdir, only = out_dir()
    random.seed(1)
    for b in builders:
        name = b.__name__
        if only and name not in only:
            continue
        b(outdir)
