import { Handle, Position } from "@xyflow/react";

/** The six handle ids every node form offers; invisible until the pointer is over the node. */
export function NodeHandles({ sides = true }: { sides?: boolean }) {
  return (
    <>
      <Handle id="top" type="target" position={Position.Top} className="tvo-handle" />
      <Handle id="bottom" type="source" position={Position.Bottom} className="tvo-handle" />
      {sides && (
        <>
          <Handle id="left-target" type="target" position={Position.Left} className="tvo-handle" />
          <Handle id="left-source" type="source" position={Position.Left} className="tvo-handle" />
          <Handle id="right-target" type="target" position={Position.Right} className="tvo-handle" />
          <Handle id="right-source" type="source" position={Position.Right} className="tvo-handle" />
        </>
      )}
    </>
  );
}
